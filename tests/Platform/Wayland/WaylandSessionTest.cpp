#include <gtest/gtest.h>

#include <QByteArray>
#include <optional>

#include "Platform/Wayland/WaylandSession.h"

namespace {

// Sets environment variables for one test and puts back what was there.
class EnvironmentOverride {
public:
    void set(const char* name, std::optional<QByteArray> value)
    {
        saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        apply(name, value);
    }
    ~EnvironmentOverride()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            apply(it->first, it->second);
    }

private:
    static void apply(const char* name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

} // namespace

// A Wayland session is what the environment says, however the compositor answers (here, none does).
TEST(WaylandSessionTest, TheEnvironmentSaysWhetherTheSessionIsAWaylandOne)
{
    const struct {
        const char* label;
        std::optional<QByteArray> waylandDisplay;
        std::optional<QByteArray> sessionType;
        bool wayland;
    } cases[] = {
        {"WAYLAND_DISPLAY", "wayland-tavrix-none", std::nullopt, true},
        {"XDG_SESSION_TYPE", std::nullopt, "wayland", true},
        {"both", "wayland-tavrix-none", "wayland", true},
        {"an X11 session", std::nullopt, "x11", false},
        {"an empty WAYLAND_DISPLAY", "", "x11", false},
        {"neither", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        EnvironmentOverride environment;
        environment.set("WAYLAND_DISPLAY", c.waylandDisplay);
        environment.set("XDG_SESSION_TYPE", c.sessionType);
        EXPECT_EQ(WaylandSession::isSession(), c.wayland) << c.label;
    }
}

// Tavrix's windows go on XWayland in a Wayland session unless the user named a platform; an empty
// QT_QPA_PLATFORM names none (Qt takes it as unset and would pick Wayland).
TEST(WaylandSessionTest, AnEmptyPlatformIsNoChoiceOfTheUsers)
{
    const struct {
        const char* label;
        std::optional<QByteArray> platform;
        QByteArray chosen;
    } cases[] = {
        {"unset", std::nullopt, "xcb"},
        {"empty", "", "xcb"},
        {"the user's wayland", "wayland", "wayland"},
        {"the user's xcb", "xcb", "xcb"},
    };
    for (const auto& c : cases) {
        EnvironmentOverride environment;
        environment.set("WAYLAND_DISPLAY", "wayland-tavrix-none");
        environment.set("DISPLAY", ":99");
        environment.set("QT_QPA_PLATFORM", c.platform);
        WaylandSession::chooseWindowPlatform();
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.chosen) << c.label;
    }
}
