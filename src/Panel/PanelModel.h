#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Model/ClipItem.h"
#include "Panel/OpenOptions.h"
#include "Panel/PanelActions.h"
#include "Panel/PreviewPresentation.h"
#include "Panel/ThumbnailCache.h"
#include "Util/Lifetime.h"
#include "Util/SerialQueue.h"
#include "Util/StampedValue.h"

class ClipStore;
class QTimer;

// The observable state behind the floating panel: the list (browse or search), the selection, the
// preview state, the footer notice and typing mode, plus the item commands. Main thread only; lists for
// searches and library changes are built on the "app.tavrix.panel.search" queue, and a newer load always
// wins over an older one. Every published field emits its signal on every assignment.
class PanelModel : public QObject {
    Q_OBJECT
public:
    // The frame a row draws its picture in, in device pixels: what the prefetch decodes for.
    static ThumbnailCache::Frame rowThumbnailFrame();
    struct Row {
        QString id;
        ClipItem item;
        std::optional<int> shortcut;       // 1 to 9 on the first nine rows of the whole list
        std::optional<QString> header;     // the section title on a titled section's first row
        std::vector<ClipItem> collapsed;   // older copies of the same content folded into this row
        bool operator==(const Row&) const = default;
    };

    struct Section {
        QString id;
        std::optional<QString> title;
        std::vector<ClipItem> items;
        std::map<QString, std::vector<ClipItem>> collapsed; // by kept item id
    };

    enum class Edge { top, bottom };

    PanelModel(std::shared_ptr<ClipStore> store, std::shared_ptr<PanelActions> actions,
        ThumbnailCache* thumbnails = nullptr, QObject* parent = nullptr);
    ~PanelModel() override;

    // Lists.
    // A search stops early, and answers nothing, once `*cancelled` is true; one that fails answers
    // nothing and sets `*searchFailed`.
    static std::vector<Section> build(const QString& query, ClipStore& store,
        const std::atomic<bool>* cancelled = nullptr, bool* searchFailed = nullptr);
    // Drops later copies of the same content (content hash, else blob path, else text, else id); when
    // `folded` is given, records the dropped items under the kept item's id.
    static std::vector<ClipItem> collapse(const std::vector<ClipItem>& list,
        std::map<QString, std::vector<ClipItem>>* folded = nullptr);
    static std::vector<Section> groupedByTime(const std::vector<ClipItem>& items, const std::function<double()>& now);

    const QString& query() const { return query_; }
    void setQuery(const QString& text);
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<ClipItem>& items() const { return items_; }
    // The summon: clears the query and notice and shows the browse list kept last at once, read again in
    // the background when the library was written since; the first row is selected.
    void prepare();
    // Whether the panel is on screen. Only then are a list's images made ready for drawing: a copy made
    // while the panel is closed must not cost the memory of its decoded picture.
    bool panelShown() const { return panelShown_; }
    // While it is shown, the repair line below follows the library's repair.
    void setPanelShown(bool shown);

    // Selection and typing mode.
    const std::optional<QString>& selectedID() const { return selectedID_; }
    void setSelectedID(const std::optional<QString>& id);
    std::optional<ClipItem> selectedItem() const;
    int selectedIndex() const;
    void select(const ClipItem& item);
    void move(int by);
    void moveToEdge(Edge edge);
    bool isTyping() const { return isTyping_; }
    void setTyping(bool typing);

    // Notice.
    const std::optional<QString>& notice() const { return notice_; }
    void setNotice(const std::optional<QString>& text);
    // Those that ask the user to paste name `key`, the keys the window pasted into takes.
    static QString needsAccessibilityNotice(PasteKey key = PasteKey::controlV);
    // The desktop would type once the user allows it (its dialog, from Settings).
    static QString needsPermissionNotice(PasteKey key = PasteKey::controlV);
    static QString copiedOnlyNotice(PasteKey key = PasteKey::controlV);
    static QString focusNotTakenNotice(PasteKey key = PasteKey::controlV);
    static QString keysHeldNotice(PasteKey key = PasteKey::controlV);
    static QString keysNotTypedNotice(PasteKey key = PasteKey::controlV);
    static QString notCopiedNotice();
    static QString noPasteKeyNotice();
    // The keys were typed, but the window read none of the image's formats: the image stays copied.
    static QString imageNotTakenNotice();
    static QString openFailedNotice();
    // While the library is being repaired (ClipStore::isRecovering): the items it has kept so far.
    // The footer then says so when no other notice is up ("Repairing your library… 1,500 items kept so
    // far"), and the empty state in two lines. Changes emit noticeChanged.
    std::optional<qint64> repairing() const { return repairing_; }
    // Whether the list shown is that of a search that failed (the library could not answer it).
    bool searchFailed() const { return searchFailed_; }
    std::optional<QString> repairNotice() const;
    static QString repairingTitle();
    // Capture is paused: the footer says so when no other notice is up, since the list then stops
    // growing. Read at each summon. Changes emit noticeChanged.
    void setCapturePaused(bool paused);
    bool capturePaused() const { return capturePaused_; }
    static QString capturePausedNotice();
    // "1,500 items kept so far"; for none, that copies made meanwhile are kept.
    static QString repairedSoFar(qint64 items);
    // The footer's line for a repair that has kept `items` so far.
    static QString repairLine(qint64 items);

    // Preview.
    PreviewPresentation presentation() const { return presentation_; }
    void setPresentation(PreviewPresentation presentation);
    void setPreview(bool open);
    bool previewIsVisible() const;
    bool expandedIsVisible() const;
    bool previewRequestedWhenReady() const { return previewRequestedWhenReady_; }
    void setPreviewRequestedWhenReady(bool requested) { previewRequestedWhenReady_ = requested; }
    // The model's part of switching between the side and the expanded card: nothing while closed.
    void setExpandedPresentation(bool expanded);

    // Geometry.
    double listHeight() const;
    double listCardHeight() const;
    double listAreaHeight() const;
    double panelHeight(bool previewOpen) const;
    QRectF previewCardRect();
    std::optional<double> presentedListCardHeight() const { return presentedListCardHeight_; }
    QSizeF canvasInset() const { return canvasInset_; }
    void setCanvasInset(QSizeF inset);
    QRectF expandedScreen() const { return expandedScreen_; }
    // Clears the expanded-card cache when the usable screen area changes.
    void setExpandedScreen(const QRectF& screen);
    void clearExpandedRectCache() { expandedRectCache_.reset(); }

    std::function<void()> onLayoutChange;

    // Item commands.
    // `done` gets whether the item was pasted. An outcome that arrives when `isCurrent` answers false (a
    // newer summon or paste has started) is dropped: no notice, no `done`. `written` runs once the
    // clipboard holds the item, before the keyboard goes back to the target (the panel hides there).
    void paste(const ClipItem& item, std::optional<PanelActions::WindowId> target, bool plainText,
        std::function<void(bool pasted)> done, std::function<bool()> isCurrent = {},
        std::function<void()> written = {});
    void deleteItem(const ClipItem& item);
    void reveal(const ClipItem& item);
    // Opens the item with its default application or the given one; when nothing took it, the notice
    // says so. True when it was handed over.
    bool open(const ClipItem& item, const std::optional<QUrl>& application);
    std::optional<OpenOptions> openOptions(const ClipItem& item);

    PanelActions& actions() const { return *actions_; }
    ClipStore& store() const { return *store_; }
    int64_t generation() const { return generation_; }
    // Runs the queued list builds and applies what they bring back, with the library's pending change
    // events (tests and the self-checks).
    void flushPendingWork();

Q_SIGNALS:
    void queryChanged();
    void rowsChanged();
    void itemsChanged();
    void selectedIDChanged();
    void noticeChanged();
    void presentationChanged();
    void isTypingChanged();
    void canvasInsetChanged();

private:
    // Of a paste that did not go through, into a window that pastes with `key`.
    static QString noticeFor(PanelActions::PasteOutcome outcome, PasteKey key);
    using SearchRequest = std::shared_ptr<std::atomic<bool>>;

    // The browse list as read from the library, collapsed, before its recent items are split into time
    // sections (which depend on the moment it is shown).
    struct BrowsePage {
        Section pinned;
        std::vector<ClipItem> recent;
        std::map<QString, std::vector<ClipItem>> recentFolds; // by kept item id
    };
    // The page with the library's write count taken before it was read.
    using StampedPage = std::pair<uint64_t, BrowsePage>;
    static StampedPage readBrowsePage(ClipStore& store);
    static std::vector<Section> browseSections(const BrowsePage& page, ClipStore& store);
    // A list built on the search queue, with the page it was made of when it is the browse list.
    struct Load {
        std::vector<Section> sections;
        std::optional<StampedPage> page;
        bool searchFailed = false;
    };
    static Load load(const QString& query, ClipStore& store, const std::atomic<bool>* cancelled);
    void keep(std::optional<StampedPage> page);
    void refreshBrowsePage();

    void onQueryChanged();
    void scheduleReload();
    // For a change of the library: a reload, after the load under way (which it does not stop) when there
    // is one.
    void scheduleRefresh();
    void reloadNow();
    // Builds the list for the query on the search queue; a set `request` stops it once it is superseded.
    void startLoad(const SearchRequest& request);
    void restoreBrowse();
    void apply(const std::vector<Section>& sections);
    // Starts decoding the images of the list's first rows.
    void prefetchThumbnails();
    void cancelPendingReload();
    // Reads the library's repair state into repairing_.
    void followRepair();
    void openSide();
    const Row* row(const QString& id) const;

    QString query_;
    std::vector<Row> rows_;
    std::vector<ClipItem> items_;
    std::optional<QString> selectedID_;
    // A summon that showed a page older than the library: the fresh page takes its place as if summoned.
    struct SummonUntilFresh {
        std::optional<QString> selection; // moved to the fresh page's first row while it stays put
    };
    std::optional<SummonUntilFresh> summonUntilFresh_;
    std::optional<QString> notice_;
    std::optional<qint64> repairing_;
    bool searchFailed_ = false;
    bool capturePaused_ = false;
    QTimer* repairTimer_ = nullptr; // while shown and a repair runs
    PreviewPresentation presentation_ = PreviewPresentation::closed;
    bool isTyping_ = true;
    bool panelShown_ = false;
    QRectF expandedScreen_;
    QSizeF canvasInset_{0, 0};
    std::optional<std::pair<QString, QRectF>> expandedRectCache_;
    std::shared_ptr<ClipStore> store_;
    std::shared_ptr<PanelActions> actions_;
    ThumbnailCache* thumbnails_;
    std::optional<QUuid> observerToken_;
    SearchRequest reloadWork_;
    bool refreshAfterLoad_ = false; // the library changed while reloadWork_ was under way
    // The newest browse page read: clearing the query shows it without reading while nothing was written.
    StampedValue<BrowsePage> browsePage_;
    std::atomic<bool> browseRefreshQueued_{false}; // a refresh of the page waits to start
    int64_t generation_ = 0;
    std::optional<double> presentedListCardHeight_;
    bool previewRequestedWhenReady_ = false;
    std::optional<std::pair<QString, std::optional<OpenOptions>>> openOptionsCache_;
    Lifetime lifetime_; // watched by work coming back to the main thread
    SerialQueue queue_{"app.tavrix.panel.search"};           // last two: their threads stop first at teardown
    SerialQueue browseQueue_{"app.tavrix.panel.browse"};     // browse-page refreshes, never behind a search
};
