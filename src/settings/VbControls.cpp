/*
 * Gives Qt widgets the behaviour of Visual Basic controls, so that form code can rely on Click,
 * Scroll and Change. Check boxes signal changes of state whoever makes them, while combo and list
 * boxes emit Click themselves when code selects an entry, since Qt's own signal is missing or
 * muted there. Sliders do the reverse and let only values that come from a user action through.
 * Out-of-range values and unknown texts go to Err_Raise. The colour button and the state label
 * signal only real changes.
 */
#include "settings/VbControls.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>

#include "common/Lib_Public.h"
#include "common/WinColor.h"

// ---------------------------------------------------------------------------------------------
// VbCheckBox

VbCheckBox::VbCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    // stateChanged rather than toggled: a change between ticked and grey must run Click too.
    connect(this, &QCheckBox::stateChanged, this, &VbCheckBox::Click);
}

int16_t VbCheckBox::Value() const
{
    switch (checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        default:
            return 0;
    }
}

// Click follows through stateChanged, so setting the value the box already has runs no handler.
void VbCheckBox::setValue(int32_t value)
{
    switch (value) {
        case 0:
            setCheckState(Qt::Unchecked);
            break;
        case 1:
            setCheckState(Qt::Checked);
            break;
        case 2:
            // The box stays tristate after this; nextCheckState is what keeps the user's clicks
            // out of the grey state.
            setTristate(true);
            setCheckState(Qt::PartiallyChecked);
            break;
        default:
            Lib_Public::Err_Raise(380);
    }
}

// Replaces Qt's three-state cycle: a click on a grey box ticks it, and the next one clears it.
void VbCheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// ---------------------------------------------------------------------------------------------
// VbComboBox

VbComboBox::VbComboBox(QWidget* parent) : QComboBox(parent)
{
    // Qt emits activated for a choice by the user, not for setCurrentIndex, hence the explicit
    // Click in setListIndex.
    connect(this, &QComboBox::activated, this, &VbComboBox::Click);
}

// Accepts -1 for no selection. Click is emitted even when the index does not change.
void VbComboBox::setListIndex(int32_t index)
{
    if (index < -1 || index >= count())
        Lib_Public::Err_Raise(380);
    setCurrentIndex(index);
    emit Click();
}

void VbComboBox::AddItem(const QString& item)
{
    AddItem(item, 0);
}

void VbComboBox::AddItem(const QString& item, int32_t itemData)
{
    // Qt selects the first item added to an empty combo box; the earlier lack of selection is
    // noted here and restored after the insertion.
    const bool sansSelection = currentIndex() < 0;
    addItem(item, itemData);
    if (sansSelection && currentIndex() >= 0)
        setCurrentIndex(-1);
}

void VbComboBox::AddItems(const QStringList& items)
{
    auto* modele = qobject_cast<QStandardItemModel*>(model());
    if (!modele) {
        for (const QString& item : items)
            AddItem(item);
        return;
    }
    // One insertion of all the rows: a list that grows item by item lays itself out again and
    // tells its watchers at each one, which cost more than the items themselves.
    const bool sansSelection = currentIndex() < 0;
    QList<QStandardItem*> lignes;
    lignes.reserve(items.size());
    for (const QString& item : items) {
        auto* ligne = new QStandardItem(item);
        // Same role and value as AddItem gives an item without data, so both ways of filling read
        // back alike.
        ligne->setData(0, Qt::UserRole);
        lignes.append(ligne);
    }
    // The model takes ownership of the items here, so they are not deleted in this method.
    modele->invisibleRootItem()->appendRows(lignes);
    if (sansSelection && currentIndex() >= 0)
        setCurrentIndex(-1);
}

void VbComboBox::Clear()
{
    clear();
}

QString VbComboBox::Text() const
{
    return currentIndex() < 0 ? QString() : currentText();
}

// The comparison ignores case and the first match wins. Selection goes through setListIndex, so
// Click runs even if that entry was already current.
void VbComboBox::setText(const QString& text)
{
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            setListIndex(i);
            return;
        }
    }
    Lib_Public::Err_Raise(383);
}

// ---------------------------------------------------------------------------------------------
// VbListBox

VbListBox::VbListBox(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::currentRowChanged, this, [this] {
        if (!parCode_)
            emit Click();
    });
}

void VbListBox::setListIndex(int32_t index)
{
    if (index < -1 || index >= count())
        Lib_Public::Err_Raise(380);
    // The flag mutes the row-change signal, so Click is emitted exactly once, including when the
    // row stays the same.
    parCode_ = true;
    setCurrentRow(index);
    parCode_ = false;
    emit Click();
}

void VbListBox::AddItem(const QString& item)
{
    parCode_ = true;
    addItem(item);
    parCode_ = false;
}

void VbListBox::Clear()
{
    // Emptying the list can change the current row, which must not reach the handlers as a Click.
    parCode_ = true;
    clear();
    parCode_ = false;
}

// ---------------------------------------------------------------------------------------------
// VbSlider

VbSlider::VbSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    // An action of the user comes first, then the value it produces: only such values scroll.
    connect(this, &QAbstractSlider::actionTriggered, this, [this] { actionUtilisateur_ = true; });
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        if (!actionUtilisateur_)
            return;
        // Cleared before Scroll is emitted, so a handler that sets this slider's value does not
        // trigger another Scroll.
        actionUtilisateur_ = false;
        emit Scroll();
    });
}

// ---------------------------------------------------------------------------------------------
// ColorPicker

ColorPicker::ColorPicker(int32_t defaultColor, QWidget* parent)
    : QToolButton(parent), couleur_(defaultColor), defaut_(defaultColor)
{
    setAutoRaise(false);
    // Must precede peindre, which sizes its image from the icon size.
    setIconSize(QSize(36, 12));
    peindre();
    connect(this, &QToolButton::clicked, this, &ColorPicker::choisir);
}

void ColorPicker::setColor(int32_t couleur)
{
    if (couleur == couleur_)
        return;
    couleur_ = couleur;
    peindre();
    emit ColorChanged();
}

void ColorPicker::choisir()
{
    const QColor choisie = QColorDialog::getColor(WinColor::toQColor(couleur_), this);
    // A cancelled dialog returns an invalid colour, and the current one is then kept.
    if (choisie.isValid())
        setColor(WinColor::fromQColor(choisie));
}

void ColorPicker::peindre()
{
    QPixmap image(iconSize());
    image.fill(WinColor::toQColor(couleur_));
    QPainter peintre(&image);
    peintre.setPen(Qt::black);
    // A one-pixel outline extends one pixel past the rectangle's size, so 35 by 11 fits the 36 by
    // 12 image.
    peintre.drawRect(image.rect().adjusted(0, 0, -1, -1));
    // Painting has to end before the pixmap is handed to the icon.
    peintre.end();
    // A disabled picker still shows its colour, not a greyed one: a tab that cannot be changed
    // presents the colours in force.
    QIcon icone(image);
    icone.addPixmap(image, QIcon::Disabled);
    setIcon(icone);
}

// ---------------------------------------------------------------------------------------------
// StateLabel

void StateLabel::setCaption(const QString& caption)
{
    // An identical caption is ignored, so Change tells of real changes only.
    if (caption == caption_)
        return;
    caption_ = caption;
    emit Change();
}
