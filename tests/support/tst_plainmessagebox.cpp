// Message boxes that name files show the names as they are: a name with markup is neither rendered nor
// swallowed, in the text or in the informative text.
#include "PlainMessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
const QString kName = "q'\"<font color=red size=7>BIG.mp4";

// The labels of a box that show its text and its informative text.
QList<QLabel*> textLabels(const QMessageBox& box) {
    QList<QLabel*> labels;
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto* label = box.findChild<QLabel*>(name))
            labels << label;
    }
    return labels;
}
} // namespace

class TestPlainMessageBox : public QObject {
    Q_OBJECT
private slots:
    void sheetOnTheWindow() {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QMessageBox> box = PlainMessageBox::open(&window, QMessageBox::Warning, "Kestrun Player",
                                                          "Cannot play " + kName, kName);
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->text(), "Cannot play " + kName);
        QCOMPARE(box->informativeText(), kName);
        const QList<QLabel*> labels = textLabels(*box);
        QCOMPARE(labels.size(), 2);
        for (const QLabel* label : labels)
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!box); // deleted once closed
    }

    void modalLikeTheStaticCalls() {
        Qt::TextFormat shown = Qt::AutoText;
        QTimer::singleShot(0, this, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->textFormat();
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        QCOMPARE(PlainMessageBox::exec(nullptr, QMessageBox::Question, "Kestrun Player", kName,
                                       QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::No);
        QCOMPARE(shown, Qt::PlainText);
    }
};

QTEST_MAIN(TestPlainMessageBox)
#include "tst_plainmessagebox.moc"
