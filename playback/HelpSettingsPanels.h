#pragma once

#include <QObject>

class QFrame;
class QWidget;

// The help and settings panels the video view holds, hidden until their buttons open one in the middle of
// the view: help opens a file or the maker's pages; settings switches the speed unit and shows a map page.
// Only one of them is up at a time; their button closes an open one.
class HelpSettingsPanels : public QObject {
    Q_OBJECT
public:
    explicit HelpSettingsPanels(QWidget* view);

    QFrame* helpDialog() const { return m_helpDialog; }
    QFrame* settingsDialog() const { return m_settingsDialog; }
    void toggleHelp();
    void toggleSettings();

private:
    void buildHelp();
    void buildSettings();
    void toggle(QFrame* panel, QFrame* other);

    QWidget* m_view = nullptr;
    QFrame* m_helpDialog = nullptr;
    QFrame* m_settingsDialog = nullptr;
};
