// Coroutines suspended on what one owner provides: the sleeps of a Timers, the jobs of a Worker,
// the replies a reader waits for. When the owner goes first, they can no longer be resumed as
// asked, and a suspended QCoro frame is freed only by running to its end (destroying the task
// that awaits it does not free it): left alone, each would leak its frame and whatever its
// locals hold, a store's connection among them. So the owner resumes each of them into
// OwnerGone: the exception unwinds the coroutine and every caller that awaits it, which frees
// their frames and locals, while none of their code after the await runs.
//
// GUI thread only: hold in await_suspend, resume from the event loop.
#pragma once

#include <coroutine>
#include <cstdint>
#include <map>
#include <memory>

namespace quillory {

// Thrown where a coroutine awaits something whose owner has gone. Deliberately no
// std::exception: the handlers for failures (`catch (const std::exception&)`) must not catch
// it, since they would run code of an object that may be gone as well.
struct OwnerGone {};

class Waiters {
public:
    // One await, shared by its awaitable and the owner's Waiters.
    class Wait {
    public:
        virtual ~Wait() = default;
        // For await_resume: throws OwnerGone when the owner went before the await ended.
        void throwIfAbandoned() const {
            if (abandoned_) throw OwnerGone{};
        }

    private:
        // Undoes what the await arranged (a timer, a subscription) when it is abandoned.
        virtual void abandoned() {}

        friend class Waiters;
        std::coroutine_handle<> handle_;
        std::uint64_t ticket_ = 0;
        bool abandoned_ = false;
    };

    Waiters() = default;
    // Abandons the awaits still held.
    ~Waiters() { abandon(); }
    Waiters(const Waiters&) = delete;
    Waiters& operator=(const Waiters&) = delete;

    // Holds `handle`, which has just suspended on `wait`, until resume() or abandon().
    void hold(const std::shared_ptr<Wait>& wait, std::coroutine_handle<> handle);
    // The await has ended: resumes its coroutine, unless it is no longer held (resumed or
    // abandoned already, or never held since it ended without suspending).
    void resume(const std::shared_ptr<Wait>& wait);
    // Resumes every held coroutine into OwnerGone, in the order they suspended. The owner calls
    // it once nothing else can resume them.
    void abandon();

private:
    std::map<std::uint64_t, std::shared_ptr<Wait>> held_;
    std::uint64_t next_ = 1;
};

}  // namespace quillory
