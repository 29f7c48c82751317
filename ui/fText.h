#pragma once

#include "pipeline/TextEncoding.h"

#include <QByteArray>
#include <QWidget>

#include <functional>

class QGroupBox;
class QKeyEvent;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// Hashes typed text instead of a file. The text is turned into bytes in the chosen encoding,
// the text those bytes encode replaces what was typed, and the bytes go to OnHashData (the
// main window's HashData, which shows the digests). The window has no result display of its
// own.
//
// The main window only shows it (ShowNonModal(FormText)); closing hides it and keeps the text.
// It opens beside the main window, whose digest rows it fills, with the focus in the text.
// Hashing runs on the Hash Text button, on Ctrl+Enter anywhere in the window, and on a change
// of encoding while the window is visible.
class TFormText : public QWidget {
    Q_OBJECT
public:
    explicit TFormText(QWidget* mainWindow = nullptr);

    // 0 UTF-8, 1 Unicode (UTF-16LE), 2 ANSI, from the radio buttons.
    TTextEncoding Encoding() const;
    // The text as hashed: UTF-8, lines separated by CR LF, nothing after the last line.
    QString Text() const;

    // Receives the bytes to hash.
    std::function<void(const QByteArray&)> OnHashData;

    // Opens the choice of the types the main window shows (wired by the caller).
    QPushButton* HashTypesButton;

    // The main window's digest rows on the screen, which this window must not cover.
    std::function<QRect()> RowsArea;

    // The frame a window of this size (at least least) opens in, on this screen, beside the
    // main window's frame: full size to its right or left, else narrower there, else above or
    // below it, else over it below its rows (rows), and only when nothing else fits over them.
    static QRect PlaceBeside(const QRect& main, const QRect& rows, const QSize& size,
                             const QSize& least, const QRect& screen);
    // "Text (UTF-8)": what the main window's path field says while this text's digests show.
    QString SourceName() const;

public slots:
    void HashText();
    void HashButtonClick();
    void HandleEncodingChange(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // True when the key was Ctrl+Enter and has been consumed.
    bool FormKeyDown(QKeyEvent* event);
    void SetText(const QString& text);

    QPushButton* HashButton;
    QGroupBox* EncodingGroup;
    QRadioButton* Utf8Radio;
    QRadioButton* UnicodeRadio;
    QRadioButton* AnsiRadio;
    QPlainTextEdit* TextBox;
    bool Placed = false;
};
