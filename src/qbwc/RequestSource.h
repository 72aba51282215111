#pragma once
// Where the service's qbXML requests come from. The service speaks the Web Connector's protocol;
// a source knows the work: whether there is any, the next request, what to do with each answer.
// The service asks the source once per authenticated session for a job and hands every request
// of that session's conversation to it.
#include <QString>
#include <memory>

namespace ferrow::qbwc {

class Job {
public:
    virtual ~Job() = default;

    // Makes the first request ready; false when there turns out to be nothing to send.
    virtual bool begin() = 0;
    // The next qbXML request; empty when there is none (lastError says why).
    virtual QString nextRequest() = 0;
    // QuickBooks' answer to the last request; false when the job cannot go on (lastError).
    virtual bool takeResponse(const QString& responseXml) = 0;
    // The last request was not carried out, or its answer could not be read: why. The job
    // sends nothing more; what it was doing resumes with a later session.
    virtual void takeFailure(const QString& why) = 0;
    // How much is done, 0 to 99 while a request follows, 100 when none does.
    virtual int percentDone() = 0;
    // The Web Connector could not reach QuickBooks; the job sends nothing more.
    virtual void connectionError(const QString& why) = 0;
    virtual QString lastError() const = 0;
    // The session ends (closed, taken over by a newer one, the service stopping): a request
    // handed out and not answered has an unknown outcome.
    virtual void close(const QString& why) = 0;
    // What the job did, for the service's log ("run 12 (Send) finished"); empty for nothing.
    virtual QString outcome() const { return QString(); }
};

class RequestSource {
public:
    virtual ~RequestSource() = default;
    // Is there work for this company file ("" for the one open in QuickBooks)?
    virtual bool hasWork(const QString& companyFile) = 0;
    // The job of one session.
    virtual std::unique_ptr<Job> open(const QString& companyFile) = 0;
};

} // namespace ferrow::qbwc
