// Configuration operations ("cabinet" with its "op") and the uploads they
// refer to. Subjects that configure something register their operations
// with onCabinet().
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <functional>

namespace sample {

// Serves two signed-in requests: one runs a named configuration operation, the other stores a file
// and answers with its path. Operations are kept in m_cabinetOps under their name; cabinet reads
// the fields and file parts out of the request, finds the handler by the op field and passes it
// the session, the fields and the files. An operation must be registered before a request names
// it, or the request is answered as unknown.
void SampleHotel::serveConfiguration()
{
    onSignedIn("cabinet", std::bind_front(&SampleHotel::cabinet, this));
    onSignedIn("upload", std::bind_front(&SampleHotel::upload, this));
}

// Registering a name a second time replaces the earlier handler.
void SampleHotel::onCabinet(const QString& op, CabinetOp handler) { m_cabinetOps[op] = std::move(handler); }

test::Answer SampleHotel::cabinet(const Session& session, const test::Request& request) const
{
    test::Json params = test::Json::object();
    std::vector<test::MultipartPart> files;
    if (const auto parts = request.parts()) {
        params = formFields(*parts);
        for (const test::MultipartPart& part : *parts) {
            // A part with a file name goes to the handler as a file; formFields gets all the
            // parts.
            if (part.filename)
                files.push_back(part);
        }
    } else {
        const test::Json body = request.json();
        if (!body.is_object())
            return test::Answer::error(400, QStringLiteral("bad_request"));
        params = body;
    }
    const QString name = textField(params, "op").value_or(QString());
    const auto handler = m_cabinetOps.find(name);
    if (handler == m_cabinetOps.end())
        return test::Answer::json({{"status", "error"}, {"message", str(QStringLiteral("Unknown operation: ") + name)}});
    return handler->second(session, params, files);
}

test::Answer SampleHotel::upload(const Session&, const test::Request& request)
{
    const auto parts = request.parts();
    if (parts) {
        for (const test::MultipartPart& part : *parts) {
            if (part.name != "file" || !part.filename)
                continue;
            // The counter keeps two uploads of the same name apart: a value of 7 gives a path
            // under /storage/uploads/7/. The file name is filled in last, so a percent sign and
            // digit in it is not taken for a placeholder.
            const QString path =
                QStringLiteral("/storage/uploads/%1/%2").arg(m_nextUpload++).arg(safeFileName(*part.filename));
            m_server.putFile(path, part.data,
                             part.contentType.isEmpty() ? QByteArray("application/octet-stream") : part.contentType);
            return test::Answer::json({{"url", str(path)}});
        }
    }
    return test::Answer::error(422, QStringLiteral("file_required"));
}

} // namespace sample
