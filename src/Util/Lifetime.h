#pragma once

#include <memory>

// The one way work that comes back later finds out whether its receiver is still there. The receiver
// keeps a `Lifetime` as its last member (or ends it at the top of its destructor, when work must find it
// gone while its other members are torn down); the work captures `watch()` and asks it before it touches
// the receiver. Take the watch and end the lifetime on the receiver's own thread; a watch may be copied to,
// kept on and asked on any thread. It answers for the moment it is asked: work on another thread may
// use the receiver after that only where the receiver waits for that work before it goes (as it does
// for a `SerialQueue` member of its own).
class Lifetime {
public:
    class Watch {
    public:
        Watch() = default; // watches nothing, so never alive
        explicit operator bool() const { return !token_.expired(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<const int> token) : token_(std::move(token)) {}
        std::weak_ptr<const int> token_;
    };

    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Watch watch() const { return Watch(token_); }
    // From here on every watch answers false.
    void end() { token_.reset(); }

private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};
