/*
 * makePlain switches both the main text and the informative label to plain text, and finds the
 * informative label by its Qt object name. exec runs a stack box modally and maps the clicked
 * button to its standard button. open creates a self-deleting, window-modal box with one OK button
 * and returns at once.
 */
#include "PlainMessageBox.h"

#include <QLabel>

void PlainMessageBox::makePlain(QMessageBox* box) {
    if (!box)
        return;
    box->setTextFormat(Qt::PlainText);
    // QMessageBox (Qt 6.4) applies its format to the text alone: the informative text's label stays
    // AutoText unless it is set here.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

QMessageBox::StandardButton PlainMessageBox::exec(QWidget* parent, QMessageBox::Icon icon,
                                                  const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, parent);
    makePlain(&box);
    // A result of -1 from exec is reported as Cancel.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

QMessageBox* PlainMessageBox::open(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                   const QString& text, const QString& informativeText) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    // An empty informative text is not set at all, so no informative label is created for it.
    if (!informativeText.isEmpty())
        box->setInformativeText(informativeText);
    makePlain(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
    return box;
}
