#pragma once

#include <QString>
#include <utility>

// What an operation that can fail tells its caller: done, or not done and why (for the user,
// in Turkish). There is no default: `return {};` must not compile, since it could mean either.
class Result
{
public:
    static Result success() { return Result(true, {}); }
    static Result failed(QString why) { return Result(false, std::move(why)); }

    explicit operator bool() const { return m_ok; }

    QString reason; // empty on success
    // The system's own words and what they concern (strerror, Qt's error string, a path): for the
    // detail, never in the reason people read.
    QString detail;
    // Refused for want of permission: a setting can not fix that, a group can.
    bool permissionDenied = false;

private:
    Result(bool ok, QString why) : reason(std::move(why)), m_ok(ok) {}
    bool m_ok;
};
