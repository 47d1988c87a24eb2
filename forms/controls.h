#pragma once

#include "forms/twips.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace forms {

// A panel with a background colour and a thin sunken border. Children go into client(), which
// covers the area inside the border: they are positioned from its corner and clipped to it.
// While the panel has the keyboard focus and the window is worked from the keyboard
// (FocusVisible), its border is drawn in the highlight colour, so the focus shows without
// anything inside the border moving or being covered.
class PictureBox : public TwipControl<QFrame> {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    QWidget* client() const { return m_client; }
    void setBackgroundColor(const QColor& color);
    // The height of the area inside the border, in twips.
    float scaleHeight() const;

signals:
    // The wheel turned over the panel or anything in it: Qt's angle delta, in eighths of a
    // degree (120 a notch), positive away from the user.
    void wheeled(int angle);

protected:
    void twipGeometryChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QWidget* m_client;
};

// A caption with a transparent background that wraps at word boundaries and is cut off at its
// own height. Captions come from menu files, so they are always shown as plain text.
class Label : public TwipControl<QLabel> {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    void setTextColor(const QColor& color);
    void setBold(bool bold);
    bool isBold() const { return font().bold(); }
};

// A push button that is never the window's default: Enter and Escape do not press it.
class CommandButton : public TwipControl<QPushButton> {
    Q_OBJECT
public:
    explicit CommandButton(const QString& caption, QWidget* parent = nullptr);
};

} // namespace forms
