#pragma once

#include <QString>
#include <QTextStream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LaunchOptions;

class ClipStore;
class Settings;

// `--selftest`: the product's own acceptance checks of every subsystem, run against throw-away
// libraries and scratch settings. One line per check, a closing count, exit 0 only when all passed.
namespace SelfTest {

// What a group of checks works on: the main scratch library, shared by the groups in their order, and
// the settings of the run.
struct Context {
    std::shared_ptr<ClipStore> store;
    Settings& settings;
};
using Group = std::function<void(Context&)>;

// Records one check: counted, counted as failed when `condition` is false, printed "  ✓ label" or
// "  ✗ label". Never throws and never stops the run.
void expect(bool condition, const QString& label);
// A group's title: an empty line, then the title.
void heading(const QString& title);
// Runs the main loop in short slices until `done` answers true or `seconds` have passed; answers `done`.
bool waitUntil(double seconds, const std::function<bool()>& done);

// A group's own scratch library, removed with everything in it when the group ends. When it cannot be
// opened, `store` is null and the failed check "could not open a scratch library" is recorded.
class GroupLibrary {
public:
    explicit GroupLibrary(const QString& prefix);
    ~GroupLibrary();
    GroupLibrary(const GroupLibrary&) = delete;
    GroupLibrary& operator=(const GroupLibrary&) = delete;

    std::shared_ptr<ClipStore> store;

private:
    std::optional<QString> folder_;
};

// The groups.
void storeChecks(ClipStore& store);
void searchChecks(ClipStore& store);
void collectionChecks(ClipStore& store);
void retentionChecks(ClipStore& store);
void captureChecks(ClipStore& store, Settings& settings);
void enrichmentChecks(ClipStore& store, Settings& settings);
void timeGroupChecks();
void keyMapChecks();
// Works on a scratch library of its own.
void collapseChecks();
void openInChecks(const std::shared_ptr<ClipStore>& store);
void previewStateChecks(const std::shared_ptr<ClipStore>& store);
void previewArtChecks();
void expandedPreviewChecks();
// Works on a scratch library of its own.
void rowChecks();
// The model's heights; the window placement over several screens comes with them.
void geometryModelChecks(const std::shared_ptr<ClipStore>& store);
void summonChecks(const std::shared_ptr<ClipStore>& store);
// The window placement over screens of five widths.
void placementChecks();
void captureVisibilityChecks(Settings& settings);
void resizeChecks();
void hostingChecks(const std::shared_ptr<ClipStore>& store);
void onboardingChecks(Settings& settings);
// The desktop session's pieces that need no compositor: what is told of each kind of session, and
// clipboard data handed over a pipe with its bounds.
void sessionChecks();

// Every group of the suite, in the order of the report.
std::vector<Group> groups();

// Opens a new main scratch library, runs the groups in order, prints the summary, removes the scratch
// library and answers the exit status: 0 when every check passed, 1 otherwise (a library that cannot
// be opened is one failed check).
int runGroups(const std::vector<Group>& groups, Settings& settings, QTextStream& out);

// The mode: scratch settings for the whole process, then runGroups over every group.
int run(const LaunchOptions& options, QTextStream& out);

} // namespace SelfTest
