#pragma once

#include <QMessageBox>

// Message boxes whose texts name files: shown exactly as they are. A QMessageBox (as a QLabel) renders its
// text as rich text whenever Qt::mightBeRichText() accepts it, so a clip named `<font size=7>BIG.mp4` would
// show as large text instead of its name. These boxes show the text and the informative text as plain text.
class PlainMessageBox {
public:
    PlainMessageBox() = delete;

    // Shows the text and the informative text of `box` as plain text (QMessageBox::setTextFormat() reaches
    // the text alone). Call it once the texts are set: the informative text's label is made when that text
    // is first set.
    static void makePlain(QMessageBox* box);

    // As QMessageBox::information(), warning() and critical(): modal, returns once answered, with the
    // button pressed.
    static QMessageBox::StandardButton exec(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // A sheet on `parent`'s window (window-modal, the rest of the application keeps running) with an OK
    // button. Returns at once; the box deletes itself when it closes.
    static QMessageBox* open(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                             const QString& text, const QString& informativeText = {});
};
