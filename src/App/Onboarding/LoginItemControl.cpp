/*
 * Supplies the login item the onboarding uses in the running app: system() hands out a stateless
 * adapter whose calls go straight to LoginItem's static functions.
 */
#include "App/Onboarding/LoginItemControl.h"

namespace {

class SystemLoginItem final : public LoginItemControl {
public:
    LoginItem::State set(bool enabled) override { return LoginItem::set(enabled); }
    LoginItem::State status() const override { return LoginItem::status(); }
};

} // namespace

std::shared_ptr<LoginItemControl> LoginItemControl::system()
{
    return std::make_shared<SystemLoginItem>();
}
