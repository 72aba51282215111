#pragma once
// Long work in the data layer (a billing list, invoices, a large document) tells whoever
// started it how far it has come, and learns whether to go on. The work throws Cancelled when
// told to stop; the transaction it runs in is then rolled back whole by its guard.
#include <QtGlobal>
#include <exception>
#include <functional>

namespace db {

// done of total steps (total 0: not known); returns false to stop the work.
using Progress = std::function<bool(qint64 done, qint64 total)>;

class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled by the user"; }
};

// Reports a step to progress (if any) and throws Cancelled when it says stop.
inline void step(const Progress& progress, qint64 done, qint64 total)
{
    if (progress && !progress(done, total))
        throw Cancelled();
}

} // namespace db
