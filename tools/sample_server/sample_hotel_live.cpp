// The live links: every web-socket link authenticates with its first frame,
// later frames go to the subject that registered their platform and type,
// and the data feed tells the client what changed; "counters" answers the
// numbers the feed's ticks ask for.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <algorithm>
#include <functional>

namespace sample {

void SampleHotel::serveLiveLinks()
{
    onSignedIn("counters", std::bind_front(&SampleHotel::counters, this));
    QObject::connect(&m_server, &test::FakeServer::frameReceived, &m_server,
                     [this](int id, int index) { onFrame(id, index); });
}

void SampleHotel::onFrame(int linkId, int index)
{
    const test::WsLink link = m_server.link(linkId);
    if (index != 0) {
        if (!m_linkTokens.count(linkId) || index >= int(link.frames.size()))
            return;
        const test::Json frame = link.frames[std::size_t(index)].json();
        const std::optional<QString> type = textField(frame, "type");
        if (!type)
            return;
        const auto handler = m_frameHandlers.find({link.queryValue(u"platform").value_or(QString()), *type});
        if (handler != m_frameHandlers.end())
            handler->second(link, frame);
        return;
    }
    const test::Json frame = link.frames.front().json();
    QString token;
    if (textField(frame, "type") == QLatin1String("auth"))
        token = textField(frame, "token").value_or(QString());
    if (token.isEmpty() || !sessionFor(token)) {
        m_server.closeLink(linkId, 4401, QStringLiteral("unauthorized"));
        return;
    }
    m_linkTokens[linkId] = token;
}

std::vector<int> SampleHotel::linksOf(int companyId, const QString& platform) const
{
    std::vector<int> out;
    for (const int id : m_server.openLinks()) {
        if (!m_linkTokens.count(id))
            continue;
        if (isLinkOf(m_server.link(id), companyId, platform))
            out.push_back(id);
    }
    return out;
}

bool SampleHotel::isLinkOf(const test::WsLink& link, int companyId, const QString& platform)
{
    return link.queryValue(u"platform") == platform && link.queryValue(u"cid") == QString::number(companyId);
}

int SampleHotel::pushToFeed(int companyId, const test::Json& frame)
{
    int sent = 0;
    for (const int id : linksOf(companyId, QStringLiteral("data-feed")))
        sent += m_server.push(id, frame) ? 1 : 0;
    return sent;
}

test::Answer SampleHotel::counters(const Session& session, const test::Request&) const
{
    const int cid = session.companyId;
    // The open ones, as the requests' open tab lists them: a status change
    // moves the count, a seen mark does not (the client refreshes the
    // counters after the one and never after the other).
    const auto requests = std::count_if(m_requests.begin(), m_requests.end(), [&](const GuestRequestRow& r) {
        return r.companyId == cid && (r.status == 1 || r.status == 2);
    });
    const auto orders = std::count_if(m_orders.begin(), m_orders.end(), [&](const OrderRow& o) {
        return o.companyId == cid && (o.status == 1 || o.status == 2);
    });
    return test::Answer::json({{"chats", unreadChats(cid)}, {"requests", requests}, {"orders", orders}});
}

} // namespace sample
