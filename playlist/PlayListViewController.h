#pragma once

#include "AppLinks.h"
#include "CVModuleProtocol.h"
#include "CustomGsensorView.h"
#include "DelayedAction.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <utility>

class FileCell;
class ImportProgressBar;
class PlayListModel;
class RowFilterBar;
class QTimer;
#include "PopoverWindow.h"
#include "WaitViewController.h"
class QLabel;
class QListView;
class QToolButton;

// The play-list module: the stored files as a table; a click plays a row, next and previous and the end of
// a file move through the list (or repeat), rows are deleted or the list cleared, files are added through
// the open dialog with a wait indicator for slow batches, and the settings panel opens from here. Below the
// table, the active file's speed over time.
class PlayListViewController : public QWidget, public CVModuleProtocol, public PlayListControl {
    Q_OBJECT
public:
    static constexpr int kWaitDelayMs = 1500;
    static constexpr int kImportRefreshMs = 250;

    explicit PlayListViewController(QWidget* parent = nullptr);
    ~PlayListViewController() override;

    bool implementsOperation(Operation operation) const override;
    void dataLogicProcessOfViodePath(const std::optional<QString>& path) override;
    void updateDataByCurrentTime(double seconds) override;
    void videoAllTime(double seconds) override;
    void playNext(bool next) override;
    void videoEnd() override;

    // PlayListControl
    void reloadPlayListData() override;
    void followPlayingFile(const QString& key) override;
    QStringList selectedKeys() const override;
    void removeSelectedRow() override;
    void selectAllRows() override;
    void playMarkedRow() override;
    // Orders the whole list by recording time (RecordingOrder), stored at once; the marker stays on its file.
    void sortByRecordingTime() override;

    // The selection rule: refused while files are being added; otherwise the lowest proposed row plays.
    bool proposeSelection(const QList<int>& rows);
    void selectIndexPlay(qint64 row);
    void playCurrentItem(const QString& key);
    void addVideoPlay();
    // What the open dialog hands over (an empty list: cancelled). What is not a regular file (a folder, a
    // pipe, a device, a path that is not there) is left out and named in the window (SkippedPaths).
    void filesChosen(const QList<QUrl>& urls);
    // Adds files handed over by drag and drop through the same batch, leaving out what is not a file as
    // filesChosen does; refused (false) while an add runs or when no file is left. A folder is imported as a
    // card (CardImport) while the list stays usable.
    bool addDroppedFiles(const QList<QUrl>& urls);
    void removeVideoPlay();
    void customTableCellView(int row, const QString& key);
    void openSeting();
    // The sort action: only logged (no control of this window sends it yet).
    void openFileSorting();
    void keyDown(QKeyEvent* event);

    qint64 selectIndex() const { return m_selectIndex; }
    bool fileOpen() const { return m_fileOpen; }
    bool isWaitIndicatorShown() const { return m_popoverC != nullptr; }
    WaitViewController* waitC() const { return m_waitC; }
    QListView* tableView() const { return m_tableView; }
    PlayListModel* model() const { return m_model; }
    CustomGsensorView* gsensorView() const { return m_gsensorView; }
    // The unit the speed graph is captioned with.
    QString speedCaption() const;
    QToolButton* setbutton() const { return m_setbutton; }
    QToolButton* filesButton() const { return m_filesButton; }
    QLabel* timeText() const { return m_timeText; } // "elapsed / length" under the list
    QToolButton* deleteButton() const { return m_deleteButton; }
    QWidget* openPanel() const { return m_panel; }
    RowFilterBar* filterBar() const { return m_filterBar; }
    ImportProgressBar* importBar() const { return m_importBar; }
    // Whether the row filter in force shows this row (next and previous move through these rows).
    bool rowShown(qint64 row) const;

signals:
    // The open dialog of an add is up (tests).
    void openDialogShown(QWidget* dialog);
    void addFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Video files dropped on the list are added like chosen ones.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Hides the rows of folded trips and those the row filter leaves out (after the model is reset, a trip
    // is folded or the filter changes).
    void showFolds();
    // The next row the filter shows after `row` (step +1) or before it (-1); past the list's end (or -1)
    // when there is none.
    qint64 shownRowFrom(qint64 row, int step) const;
    // Shows the list as stored while a card is imported, where the user had scrolled it.
    void refreshImportedRows();
    // Folds or unfolds the trip whose heading is at a point of the list's viewport; false when none is.
    bool toggleTripAt(const QPoint& viewportPos);
    // A press on a heading's "Save Trip…": the trip is saved as one file.
    bool saveTripAt(const QPoint& viewportPos);
    // Adds these files through the batch (with the wait indicator when it takes a while), then plays the
    // first.
    void addFiles(const QList<QUrl>& urls);
    void starWaitFileFinish();
    void stopPlayback();
    void showSpeedGraph();
    // The rows the user selected with Ctrl+click or Ctrl+A: highlighted, exported, removed.
    void setSelectedRows(QList<int> rows);
    void closeWaitIndicator();

    PlayListModel* m_model = nullptr;
    FileCell* m_cell = nullptr;
    RowFilterBar* m_filterBar = nullptr;
    ImportProgressBar* m_importBar = nullptr;
    QTimer* m_importRefresh = nullptr; // gathers the rows an import adds into one refresh
    QListView* m_tableView = nullptr;
    QToolButton* m_setbutton = nullptr;
    QToolButton* m_filesButton = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QLabel* m_timeText = nullptr;
    CustomGsensorView* m_gsensorView = nullptr;
    QWidget* m_unitCaption = nullptr;
    SharedGraphEntries m_graph;
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_openDialog; // the open dialog while it is up

    qint64 m_selectIndex = -1;
    QList<int> m_selectedRows;              // the rows the user selected
    Qt::KeyboardModifiers m_pressModifiers; // of the last mouse press on the rows
    bool m_fileOpen = false;
    QPointer<DelayedAction> m_delayBlock;
    int m_batchesRunning = 0;
    std::pair<int, int> m_batchProgress; // files read, of how many, in the batch that runs
    QPointer<PopoverWindow> m_popoverC;
    QPointer<WaitViewController> m_waitC;
    double m_totalTime = 0;
    std::optional<QString> m_currentPlayVideoPath;
    QElapsedTimer m_lastCrossRemoval; // when a row's × last removed a row
};
