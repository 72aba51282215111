#include "qbwc/Coroutine.h"

#include <cstring>
#include <cxxabi.h>
#include <stdexcept>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace ferrow::qbwc {

namespace {

// The exceptions being handled on a thread live in one record of the C++ runtime (the Itanium
// ABI's __cxa_eh_globals: the caught exceptions, the count of uncaught ones). A body that
// suspends itself inside a catch block leaves its exception there, and the thread's other stack
// would find it as its own; so each side keeps its record and the two are exchanged at every
// switch.
struct EhGlobals {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

EhGlobals* ehGlobals()
{
    return reinterpret_cast<EhGlobals*>(abi::__cxa_get_globals());
}

thread_local Coroutine::State* running = nullptr;

} // namespace

struct Coroutine::State {
    std::function<void()> body;
    ucontext_t caller{}, own{};
    void* stack = nullptr;
    std::size_t mapped = 0;
    bool started = false, done = false;
    EhGlobals saved{nullptr, 0};   // the other side's record while this side runs

    void exchangeExceptions()
    {
        EhGlobals* g = ehGlobals();
        std::swap(*g, saved);
    }

    static void entry()
    {
        State* self = running;
        try {
            self->body();
        } catch (...) {
            // Nothing may unwind past the stack's first frame; the body reports its own ends.
        }
        self->done = true;
        // Back to the last resume(); this stack is never entered again.
        self->exchangeExceptions();
        running = nullptr;
        setcontext(&self->caller);
    }
};

Coroutine::Coroutine(std::function<void()> body, std::size_t stackBytes) : state_(std::make_unique<State>())
{
    state_->body = std::move(body);
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t size = (stackBytes + page - 1) / page * page;
    // One page more, left inaccessible below the stack, so an overflow faults at once instead of
    // writing over whatever lies below. The pages are given memory only as they are touched.
    state_->mapped = size + page;
    void* region = mmap(nullptr, state_->mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                        -1, 0);
    if (region == MAP_FAILED)
        throw std::runtime_error("No memory for a run's stack");
    mprotect(region, page, PROT_NONE);
    state_->stack = region;
    getcontext(&state_->own);
    state_->own.uc_stack.ss_sp = static_cast<char*>(region) + page;
    state_->own.uc_stack.ss_size = size;
    state_->own.uc_link = nullptr;
    makecontext(&state_->own, &State::entry, 0);
}

Coroutine::~Coroutine()
{
    if (state_->stack)
        munmap(state_->stack, state_->mapped);
}

void Coroutine::resume()
{
    if (state_->done)
        return;
    if (running)
        throw std::logic_error("A coroutine resumed from inside another");
    running = state_.get();
    state_->started = true;
    state_->exchangeExceptions();
    swapcontext(&state_->caller, &state_->own);
}

bool Coroutine::finished() const
{
    return state_->done;
}

void Coroutine::suspend()
{
    State* self = running;
    if (!self)
        throw std::logic_error("Coroutine::suspend outside a coroutine");
    self->exchangeExceptions();
    running = nullptr;
    swapcontext(&self->own, &self->caller);
    // Resumed: resume() set `running` and exchanged the records again.
}

bool Coroutine::inside()
{
    return running != nullptr;
}

} // namespace ferrow::qbwc
