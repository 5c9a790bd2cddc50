#pragma once

#include <QtGlobal>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

// Where the process finds one platform service: the system one, made on first use by the maker the
// application installed at start, unless a test installed its own. `get` is safe on any thread; set the
// maker before any thread uses the service.
template <typename Service>
class ServiceSlot {
public:
    // `what` names the service in the message when it is used before the application set its maker.
    explicit ServiceSlot(const char* what) : what_(what) {}
    ServiceSlot(const ServiceSlot&) = delete;
    ServiceSlot& operator=(const ServiceSlot&) = delete;

    Service& get()
    {
        if (Service* service = installed_.load())
            return *service;
        std::call_once(systemMade_, [this] {
            if (!makeSystem_)
                qFatal("The system %s is used before the application installed it", what_);
            system_ = makeSystem_();
        });
        return *system_;
    }

    // What the system one is made with; what it makes lives as long as the process.
    void setSystemFactory(std::function<Service*()> make) { makeSystem_ = std::move(make); }
    // Not owned; nullptr restores the system one.
    void install(Service* service) { installed_ = service; }
    // Restores the system one when `service` is the one installed (a service that goes takes itself out).
    void uninstall(Service* service) { installed_.compare_exchange_strong(service, nullptr); }

private:
    const char* what_;
    std::atomic<Service*> installed_{nullptr};
    std::function<Service*()> makeSystem_;
    std::once_flag systemMade_;
    Service* system_ = nullptr;
};
