/*
 * Checks when AccessibilityPermission shows its explaining window and what that window says. Each
 * test hands it a fake with a fixed access value, calls present() and looks at the window pointer
 * or at the fake's count of requests. Where pasting works no window appears, where the desktop can
 * ask the user one request goes out instead, and in the remaining situations tested a window
 * explains. That window survives being closed but not its OK button.
 */
#include <gtest/gtest.h>

#include "Paste/AccessibilityPermission.h"
#include "Support/FakeAccessibility.h"
#include "Support/ViewTesting.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Shared, so a test can keep its own pointer and read the request count after the permission
// object has used the fake.
std::shared_ptr<FakeAccessibility> access(Accessibility::Access value)
{
    auto fake = std::make_shared<FakeAccessibility>();
    fake->value = value;
    return fake;
}

// findChildren() searches the whole tree below the window, so labels inside nested widgets are
// included.
QStringList labelTexts(QWidget* window)
{
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

TEST(AccessibilityPermission, NothingShowsWhenPastingWorks)
{
    // An X server with XTEST, or a Wayland compositor that types for Tavrix.
    for (const auto typing : {Accessibility::Access::granted, Accessibility::Access::waylandKeyboard}) {
        AccessibilityPermission permission(access(typing));
        permission.present();
        EXPECT_TRUE(permission.window.isNull()) << int(typing);
        EXPECT_TRUE(AccessibilityPermission::paragraphs(typing).isEmpty()) << int(typing);
    }
}

TEST(AccessibilityPermission, WhereTheDesktopAsksItsOwnDialogShowsInstead)
{
    // Not allowed yet, or refused, through the desktop portal (GNOME): the user is asked there.
    for (const auto askable : {Accessibility::Access::portal, Accessibility::Access::portalRefused}) {
        auto fake = access(askable);
        AccessibilityPermission permission(fake);
        permission.present();
        EXPECT_TRUE(permission.window.isNull()) << int(askable);
        EXPECT_EQ(fake->requests, 1) << int(askable);
    }
    // With the portal's consent already given there is nothing left to ask, so the count stays at
    // 0.
    auto allowed = access(Accessibility::Access::portalGranted);
    AccessibilityPermission permission(allowed);
    permission.present();
    EXPECT_TRUE(permission.window.isNull());
    EXPECT_EQ(allowed->requests, 0);
}

TEST(AccessibilityPermission, OneWindowUntilOKThenAFreshOne)
{
    AccessibilityPermission permission(access(Accessibility::Access::wayland));
    bool granted = false;
    permission.present([&] { granted = true; });
    // A QPointer turns null when its dialog is destroyed, which lets the checks below tell a
    // hidden window from a deleted one.
    QPointer<QDialog> first = permission.window;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Quick Paste");
    EXPECT_EQ(first->size(), QSize(420, 290));
    EXPECT_TRUE(first->isVisible());

    first->close(); // the title bar's close button hides and keeps it
    EXPECT_FALSE(first->isVisible());
    permission.present();
    // The same object comes back, so closing and presenting again never leaves two windows.
    EXPECT_EQ(permission.window, first);
    EXPECT_TRUE(first->isVisible());

    QPushButton* ok = first->findChild<QPushButton*>();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), "OK");
    ok->click();
    // The permission object lets go of the window during the click, before the dialog itself is
    // destroyed.
    EXPECT_TRUE(permission.window.isNull());
    // Deferred deletion waits for an event loop, and none runs here, so the pending deletions are
    // delivered by hand; without this `first` would still point at the dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    permission.present();
    EXPECT_TRUE(permission.window);
    EXPECT_FALSE(granted); // nothing is ever granted here
}

TEST(AccessibilityPermission, ReturnPressesOK)
{
    AccessibilityPermission permission(access(Accessibility::Access::noXTest));
    permission.present();
    ASSERT_TRUE(permission.window);
    // The key goes to the dialog and not to the button, so Return has to find OK without the
    // button being clicked or focused by the test.
    QTest::keyClick(permission.window.data(), Qt::Key_Return);
    EXPECT_TRUE(permission.window.isNull());
}

// The texts say what holds on this desktop: Ctrl+V, no other system's settings or keys, and no claim
// about what leaves the computer (link pages and icons are fetched).
TEST(AccessibilityPermission, TextsPerSituation)
{
    // Kept for the whole test, because the size checks below depend on the metrics of the fonts in
    // use.
    ViewTesting::PinnedFonts fonts;
    const struct {
        Accessibility::Access access;
        int paragraphs;
        // A phrase the window's text must contain; `name` labels the saved picture and the
        // failures.
        const char* mentions;
        const char* name;
    } cases[] = {
        {Accessibility::Access::wayland, 3, "Wayland", "wayland"},
        {Accessibility::Access::noXTest, 2, "XTEST", "no-xtest"},
        {Accessibility::Access::otherDisplay, 2, "type into", "no-display"},
    };
    for (const auto& c : cases) {
        AccessibilityPermission permission(access(c.access));
        permission.present();
        ASSERT_TRUE(permission.window);
        // Every text shows whole, and the button stays inside the fixed window.
        QDialog* dialog = permission.window;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            const std::string shown = c.name + (": " + label->text().left(30).toStdString());
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << shown;
            // Wrapped text grows downwards, so the height needed is asked for the width the label
            // really got.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << shown;
            // Label positions are relative to their parent, so the right edge is mapped to the
            // dialog before it is compared with the dialog's width.
            EXPECT_LE(label->mapTo(dialog, QPoint(label->width(), 0)).x(), dialog->width()) << shown;
        }
        QPushButton* ok = dialog->findChild<QPushButton*>();
        ASSERT_TRUE(ok);
        EXPECT_LE(ok->mapTo(dialog, QPoint(0, ok->height())).y(), dialog->height()) << c.name;
        ViewTesting::dump(dialog->grab().toImage(), "explainer", c.name);
        const QString text = labelTexts(permission.window).join("\n");
        EXPECT_EQ(AccessibilityPermission::paragraphs(c.access).size(), c.paragraphs);
        EXPECT_TRUE(text.contains(AccessibilityPermission::headline()));
        EXPECT_TRUE(text.contains(c.mentions)) << text.toStdString();
        EXPECT_TRUE(text.contains("Ctrl+V"));
        for (const char* untrue : {"Mac", "\u2318", "System Settings", "leaves", "Accessibility"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(untrue))) << untrue;
    }
}
