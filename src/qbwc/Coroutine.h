#pragma once
// A function run on a stack of its own, on the thread that resumes it: resume() runs it until it
// suspends itself (suspend(), from inside) or returns, and the next resume() goes on from there.
// A run's engine is written as a caller of a blocking transport; run this way it is carried out
// one request at a time as the Web Connector asks, with no thread to wake and wait for: the
// service's thread runs the engine from one request to the next and goes back to serving.
//
// The body must not let an exception out (it is caught and kept: rethrown by no one), and a
// coroutine must have returned before it is destroyed: resume it until finished() after telling
// it, through its own means, to end.
#include <functional>
#include <memory>

namespace ferrow::qbwc {

class Coroutine {
public:
    explicit Coroutine(std::function<void()> body, std::size_t stackBytes = 4 * 1024 * 1024);
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // Runs the body until it suspends itself or returns. Not from inside a coroutine.
    void resume();
    bool finished() const;

    // From inside the body: back to the resume() that ran it.
    static void suspend();
    // Whether the caller runs inside a coroutine.
    static bool inside();

    struct State;   // the stack and the two sides' registers, in Coroutine.cpp

private:
    std::unique_ptr<State> state_;
};

} // namespace ferrow::qbwc
