#pragma once
// A small hotel kept in memory, served through a FakeServer: the data behind
// the sample server of ./run, and a ready model for tests that want one.
// Each action the client knows gets a default handler here that answers from
// this model; tests still script or override single answers on top.
#include "fake_server.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace sample {

struct Company {
    int id = 0;
    QString name;
    QString slug;
    QString lang;
    QString timezone; // IANA name
    QString currency;
};

struct Plan {
    int id = 0;
    QString name;
    QString nameRu;
    bool trial = false;
    bool translate = false;
    bool files = false;
};

// The user's notification switches ("push" of the record).
struct PushSwitches {
    bool on = true;
    bool chat = true;
    bool requests = true;
    bool orders = true;
};

struct Staff {
    int id = 0;
    QString name;
    QString email;
    int roleId = 2; // 1 owner, 2 reception, 3 kitchen, 4 bar, 5 housemaid, 6 maintenance
    QString lang;
    std::vector<QString> sections; // what the platform grants this user
    QString password = QStringLiteral("sample"); // sign-in of the sample server
    PushSwitches push;
    bool termsAccepted = true; // false: the record asks to accept changed terms
};

struct Session {
    int number = 0; // "user"."session": never 0 for a live session
    int staffId = 0;
    int companyId = 0;
};

class SampleHotel {
public:
    // The code every password reset of the sample hotel "e-mails".
    static constexpr const char* kResetCode = "246810";

    // Fills the model with the sample data and registers the handlers on server.
    explicit SampleHotel(test::FakeServer& server);

    // A session for a staff member; returns its bearer token. "login" calls
    // this for a matching e-mail address and password.
    QString openSession(int staffId);
    // The token stops working: requests with it get 401, and the web-socket
    // links it authenticated are closed with 4401.
    void closeSession(const QString& token);
    std::optional<Session> sessionFor(const QString& token) const;

    // The answer of "me" (and later of "login" and "switch") for a session.
    test::Json mePayload(const Session& session) const;

    // One configuration operation: the server action "cabinet" with "op".
    // params holds the request's fields ("op" included): the JSON body, or the
    // text fields of a form (key[i] fields gathered into arrays of texts);
    // files are the form's file parts. Unknown operations are refused inside
    // a 200 answer, as the service does.
    using CabinetOp = std::function<test::Answer(const Session& session, const test::Json& params,
                                                 const std::vector<test::MultipartPart>& files)>;
    void onCabinet(const QString& op, CabinetOp handler);

    const Staff* staff(int id) const;
    const Company* company(int id) const;
    std::vector<Staff>& staffList() { return m_staff; }
    std::vector<Company>& companies() { return m_companies; }

private:
    test::Answer me(const test::Request& request) const;
    test::Answer login(const test::Request& request);
    test::Answer logout(const test::Request& request);
    test::Answer switchHotel(const test::Request& request);
    test::Answer acceptTerms(const test::Request& request);
    test::Answer push(const test::Request& request);
    // "password_reset": step "request" issues a code for the address (every
    // address gets the same answer, so the reset never tells which ones have
    // an account); step "confirm" sets the new password when the code
    // matches the one issued, and uses the code up.
    test::Answer passwordReset(const test::Request& request);
    // The first frame of every web-socket link must be {"type":"auth"} with
    // the token of a live session; otherwise the link is closed with 4401.
    void onFrame(int linkId, int index);
    Staff* staffOf(const Session& session);
    test::Answer cabinet(const test::Request& request) const;
    // Keeps an uploaded file under /storage/uploads/ and answers its "url".
    test::Answer upload(const test::Request& request);
    // The session of the request's bearer token; nullopt for none or an unknown one.
    std::optional<Session> authorise(const test::Request& request) const;

    test::FakeServer& m_server;
    std::vector<Company> m_companies;
    Plan m_plan;
    std::vector<Staff> m_staff;
    std::map<QString, Session> m_sessions; // by token
    std::map<int, QString> m_linkTokens;   // web-socket link id -> the token it authenticated with
    int m_nextSession = 1000;
    std::map<QString, CabinetOp> m_cabinetOps;
    int m_nextUpload = 1;
    std::map<QString, QString> m_resetCodes; // lower-case address -> code issued
};

} // namespace sample
