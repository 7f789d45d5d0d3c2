// The few control behaviours of the original that the options window and its readers rely on,
// put on Qt widgets once:
//  - a check box holds 0 (clear), 1 (ticked) or 2 (grey), and its Click runs whenever the value
//    changes, by the user or by code (the loading of the settings relies on it);
//  - a list has a ListIndex (-1 for no selection) whose setting from code runs Click every time,
//    as the user's choice of an item does; a text that no item has is refused;
//  - a slider's Scroll runs for the user's moves only, never when code sets its value;
//  - a colour picker holds a Windows colour number and the default colour it was designed with;
//  - a hidden label is a value with a Change event, not a widget.
// A value a control refuses raises the run time's failure (380 "Valeur de propriété non valide",
// 383 for a text no item of a list has), so that the caller reports it and keeps the control as it was.
#pragma once

#include <cstdint>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QObject>
#include <QSlider>
#include <QString>
#include <QToolButton>

class VbCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit VbCheckBox(const QString& caption = QString(), QWidget* parent = nullptr);

    int16_t Value() const;
    // 0, 1 or 2; anything else raises failure 380 and leaves the box as it was.
    void setValue(int32_t value);

signals:
    void Click();

protected:
    // A click of the user ticks or clears; only code makes a box grey.
    void nextCheckState() override;
};

class VbComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit VbComboBox(QWidget* parent = nullptr);

    int32_t ListIndex() const { return currentIndex(); }
    // -1 .. ListCount() - 1, else failure 380; runs Click every time, as a choice of the user does.
    void setListIndex(int32_t index);
    int32_t ListCount() const { return count(); }
    QString List(int32_t index) const { return itemText(index); }
    // Appends an item without changing the selection (a list without selection keeps none).
    void AddItem(const QString& item);
    void AddItem(const QString& item, int32_t itemData);
    // The same as AddItem for each item in turn, in one change of the list.
    void AddItems(const QStringList& items);
    int32_t ItemData(int32_t index) const { return itemData(index).toInt(); }
    void Clear();
    // The text of the selected item, empty without selection.
    QString Text() const;
    // Selects the item whose text equals the text (letter case aside); failure 383 when none does.
    void setText(const QString& text);

signals:
    void Click();
};

class VbListBox : public QListWidget {
    Q_OBJECT
public:
    explicit VbListBox(QWidget* parent = nullptr);

    int32_t ListIndex() const { return currentRow(); }
    void setListIndex(int32_t index);  // as VbComboBox::setListIndex
    int32_t ListCount() const { return count(); }
    void AddItem(const QString& item);
    void Clear();

signals:
    void Click();

private:
    bool parCode_ = false;
};

class VbSlider : public QSlider {
    Q_OBJECT
public:
    explicit VbSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

signals:
    // The user moved the slider (keyboard, mouse or wheel); setValue from code never raises it.
    void Scroll();

private:
    bool actionUtilisateur_ = false;
};

// A drop-down colour chooser: its current colour is what every reader takes, its default colour
// is the one the design gave it (used when the settings file has no value, and by a reset).
class ColorPicker : public QToolButton {
    Q_OBJECT
public:
    explicit ColorPicker(int32_t defaultColor = 0, QWidget* parent = nullptr);

    // Windows colour numbers (red + 256 x green + 65536 x blue).
    int32_t Color() const { return couleur_; }
    void setColor(int32_t couleur);
    int32_t DefaultColor() const { return defaut_; }

signals:
    // The current colour changed, by the user or by code.
    void ColorChanged();

private:
    void choisir();
    void peindre();

    int32_t couleur_ = 0;
    int32_t defaut_ = 0;
};

// A hidden label used as a state holder: its Change runs whenever its caption changes.
class StateLabel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString& Caption() const { return caption_; }
    void setCaption(const QString& caption);

signals:
    void Change();

private:
    QString caption_;
};
