#include "common/Lib_Look.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVariant>

#include "common/Dossiers.h"
#include "common/Lib_Public.h"
#include "common/WinColor.h"

#include <utility>

int32_t PbIStyleLook = 0;

namespace Lib_Look {
namespace {

const char* const kProprieteType = "VbType";
const char* const kProprieteCouleur = "BackColor";
// The text of a disabled control.
const QColor kTexteInerte(120, 120, 120);

QString nomCouleur(int32_t couleur)
{
    return WinColor::toQColor(couleur).name();
}

// The designed back colour of a control: its "BackColor" property, else the default of its kind
// (the window background for entry fields, the button face for the others).
int32_t couleurDeFond(const QWidget* controle, int32_t parDefaut)
{
    const QVariant valeur = controle->property(kProprieteCouleur);
    return valeur.isValid() ? static_cast<int32_t>(valeur.toLongLong()) : parDefaut;
}

// A colour of the style for a live control: the active and inactive groups. A disabled control
// keeps the program's disabled look, so that an operator sees at once why it does nothing.
void colorerVivant(QPalette& palette, QPalette::ColorRole role, const QColor& couleur)
{
    palette.setColor(QPalette::Active, role, couleur);
    palette.setColor(QPalette::Inactive, role, couleur);
}

// The back colour fills the control's own background role (the window's for most controls, the
// button face's for check and option boxes), unless another role is named. A second role named
// takes the colour in the same change of the control's palette: each change reaches the control's
// parts one by one.
void peindreFond(QWidget* controle,
                 int32_t couleur,
                 QPalette::ColorRole role = QPalette::NoRole,
                 QPalette::ColorRole aussi = QPalette::NoRole)
{
    const bool arrierePlan = role == QPalette::NoRole;
    if (arrierePlan)
        role = controle->backgroundRole();
    QPalette palette = controle->palette();
    colorerVivant(palette, role, WinColor::toQColor(couleur));
    if (aussi != QPalette::NoRole)
        colorerVivant(palette, aussi, WinColor::toQColor(couleur));
    controle->setPalette(palette);
    // The field of a list or a text box is its viewport, which a window's style sheet may already
    // have given a palette of its own: it gets the colour too.
    if (auto* zone = qobject_cast<QAbstractScrollArea*>(controle)) {
        QPalette champ = zone->viewport()->palette();
        colorerVivant(champ, role, WinColor::toQColor(couleur));
        zone->viewport()->setPalette(champ);
    }
    if (arrierePlan)
        controle->setAutoFillBackground(true);
    controle->setProperty(kProprieteCouleur, couleur);
}

// The inner parts of compound controls (the field of a combo box, of a spin box) belong to their
// control, not to the window.
bool estPartieInterne(const QWidget* controle, const QWidget* fenetre)
{
    for (const QWidget* parent = controle->parentWidget(); parent && parent != fenetre;
         parent = parent->parentWidget()) {
        if (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent))
            return true;
    }
    return false;
}

// A frame's style sheet names it: a frame without a name gets one of its own.
void nommerCadre(QWidget* cadre)
{
    if (cadre->objectName().isEmpty())
        cadre->setObjectName(QStringLiteral("MyFrame_%1").arg(reinterpret_cast<quintptr>(cadre), 0, 16));
}

// The frame's style sheet: its box and its title bar, and nothing of its controls.
QString feuilleCadre(QWidget* cadre)
{
    nommerCadre(cadre);
    const QString selecteur =
        QString::fromLatin1(cadre->metaObject()->className()) + QStringLiteral("#") + cadre->objectName();
    return QStringLiteral(
               "%1 { background-color: %2; color: black; border: 1px solid %3; "
               "margin-top: 1.4em; }"
               "%1::title { subcontrol-origin: margin; subcontrol-position: top left; "
               "padding: 1px 4px; color: black; background: qlineargradient(x1:0, y1:0, "
               "x2:0, y2:1, stop:0 %4, stop:1 %3); }"
               "%1:disabled, %1::title:disabled { color: %5; }")
        .arg(selecteur, nomCouleur(kGrisFenetre), nomCouleur(kEnteteCadreFonce),
             nomCouleur(kEnteteCadreClair), kTexteInerte.name());
}

void lookCadre(QWidget* cadre)
{
    nommerCadre(cadre);
    QFont police(QStringLiteral("Arial"), 8);
    police.setBold(true);
    cadre->setFont(police);
    peindreFond(cadre, kGrisFenetre);
}

// The tab widget's style sheet: its pane and the tabs of its bars, its own and those of the tab
// widgets inside it.
QString feuilleOnglets()
{
    return QStringLiteral(
               "QTabWidget::pane { border: 1px solid %1; background: %2; }"
               "QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
               "stop:0 %3, stop:1 %2); border: 1px solid %1; padding: 3px 8px; }"
               "QTabBar::tab:selected { background: qlineargradient(x1:0, y1:0, x2:0, "
               "y2:1, stop:0 %4, stop:1 %5); font-weight: bold; }")
        .arg(nomCouleur(kEnteteCadreFonce), nomCouleur(kGrisFenetre), nomCouleur(kOngletDebut),
             nomCouleur(kOngletActifDebut), nomCouleur(kOngletActifFin));
}

void lookOnglets(QTabWidget* onglets)
{
    if (onglets->count() > 0)
        onglets->setCurrentIndex(0);
    // Fixed-width tabs: every tab takes the same share of the bar.
    onglets->tabBar()->setExpanding(onglets->objectName() == QStringLiteral("SftTabsLD"));
    onglets->setFont(QFont(QStringLiteral("Arial"), onglets->font().pointSize()));
    peindreFond(onglets, kGrisFenetre);
}

// The controls of a window that LookFenetre styles, in tree order (a control before the controls
// inside it), without the inner parts of compound controls.
QList<QWidget*> controlesDe(QWidget* fenetre)
{
    QList<QWidget*> controles;
    for (QWidget* controle : fenetre->findChildren<QWidget*>()) {
        if (!controle->isWindow() && !estPartieInterne(controle, fenetre))
            controles.append(controle);
    }
    return controles;
}

// The style sheets of the frames and the tab widgets. A sheet makes the style run again over every
// control inside its control, so they go from the outside in (a sheet inside a styled control then
// only restyles what was already drawn), and a tab widget inside a styled one takes no sheet of its
// own: the outer one's rules, the same ones, already reach it.
void poserFeuilles(QWidget* fenetre)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_Look:LookFenetre"));
    const QString onglets = feuilleOnglets();
    const auto dansOnglets = [&](const QWidget* controle) {
        for (QWidget* parent = controle->parentWidget(); parent && parent != fenetre;
             parent = parent->parentWidget())
            if (qobject_cast<QTabWidget*>(parent) && parent->styleSheet() == onglets)
                return true;
        return false;
    };
    for (QWidget* controle : controlesDe(fenetre)) {
        const QString type = TypeControle(controle);
        err.Pas(30, [&] {
            if (type == QStringLiteral("MyFrame"))
                controle->setStyleSheet(feuilleCadre(controle));
            else if (type == QStringLiteral("SftTabs") && qobject_cast<QTabWidget*>(controle) &&
                     !dansOnglets(controle))
                controle->setStyleSheet(onglets);
        });
    }
}

// The look of every control, by kind: the frames first, then every control (the frames' children
// get their own colours after their frame's).
void lookControles(QWidget* fenetre)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_Look:LookFenetre"));
    const QList<QWidget*> controles = controlesDe(fenetre);
    // A control's kind, read once for both passes: the frames' look changes nothing it depends on.
    QStringList types;
    types.reserve(controles.size());
    for (const QWidget* controle : controles)
        types.append(TypeControle(controle));
    for (qsizetype i = 0; i < controles.size(); ++i) {
        if (types[i] == QStringLiteral("MyFrame"))
            err.Pas(10, [&] { lookCadre(controles[i]); });
    }
    for (qsizetype i = 0; i < controles.size(); ++i) {
        QWidget* const controle = controles[i];
        const QString& type = types[i];
        err.Pas(20, [&] {
            if (type == QStringLiteral("SftTabs")) {
                if (auto* onglets = qobject_cast<QTabWidget*>(controle))
                    lookOnglets(onglets);
                else
                    peindreFond(controle, kGrisFenetre);
            } else if (type == QStringLiteral("CheckBox") || type == QStringLiteral("OptionButton") ||
                       type == QStringLiteral("MyFrame")) {
                peindreFond(controle, kGrisFenetre);
            } else if (type == QStringLiteral("PictureBox")) {
                if (couleurDeFond(controle, static_cast<int32_t>(0x8000000F)) == kCouleurFondFenetre)
                    peindreFond(controle, kGrisFenetre);
            } else if (type == QStringLiteral("TextBox")) {
                if (auto* cadre = qobject_cast<QFrame*>(controle))
                    cadre->setFrameShape(QFrame::Box);
                if (couleurDeFond(controle, kCouleurFondFenetre) != kCouleurOmbreBouton)
                    peindreFond(controle, kJauneSaisie, QPalette::Base);
            } else if (type == QStringLiteral("ListBox")) {
                if (auto* cadre = qobject_cast<QFrame*>(controle))
                    cadre->setFrameShape(QFrame::Box);
                peindreFond(controle, kJauneSaisie, QPalette::Base);
            } else if (type == QStringLiteral("ComboBox")) {
                // The field and the button face.
                peindreFond(controle, kJauneSaisie, QPalette::Base, QPalette::Button);
            } else if (type == QStringLiteral("Label")) {
                controle->setAutoFillBackground(false);
            } else if (type == QStringLiteral("SftButton")) {
                // Hover style 1: the button lights up under the mouse.
                controle->setAttribute(Qt::WA_Hover, true);
                controle->setProperty("HoverStyle", 1);
            }
        });
    }
}

// What waits for a window's first show: the style sheets of a window not shown yet (or its first
// polish, when that comes first) and, for a window that asked for it, its controls' look too. A window
// loaded hidden, as the options window is at every start, does not pay for them before it is shown.
class LookEnAttente : public QObject {
public:
    explicit LookEnAttente(QWidget* fenetre) : QObject(fenetre), fenetre_(fenetre)
    {
        setObjectName(nom());
        fenetre->installEventFilter(this);
    }
    static QString nom() { return QStringLiteral("Lib_Look_LookEnAttente"); }
    static LookEnAttente* de(QWidget* fenetre)
    {
        if (auto* attente =
                dynamic_cast<LookEnAttente*>(fenetre->findChild<QObject*>(nom(), Qt::FindDirectChildrenOnly)))
            return attente;
        return new LookEnAttente(fenetre);
    }
    void attendreControles() { controles_ = true; }

    bool eventFilter(QObject* objet, QEvent* event) override
    {
        // Every new window is polished at the event loop's next pass, shown or not: the controls'
        // look waits for the show itself.
        const bool premierAffichage =
            event->type() == QEvent::Show || (event->type() == QEvent::Polish && !controles_);
        if (objet == fenetre_ && premierAffichage) {
            fenetre_->removeEventFilter(this);
            // The controls' look comes before the sheets, as when the window got it at its load.
            if (controles_)
                lookControles(fenetre_);
            poserFeuilles(fenetre_);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* fenetre_;
    bool controles_ = false;
};

}  // namespace

QString TypeControle(const QWidget* controle)
{
    if (!controle)
        return QString();
    const QVariant type = controle->property(kProprieteType);
    if (type.isValid())
        return type.toString();
    if (qobject_cast<const QGroupBox*>(controle))
        return QStringLiteral("MyFrame");
    if (qobject_cast<const QTabWidget*>(controle))
        return QStringLiteral("SftTabs");
    if (qobject_cast<const QCheckBox*>(controle))
        return QStringLiteral("CheckBox");
    if (qobject_cast<const QRadioButton*>(controle))
        return QStringLiteral("OptionButton");
    if (qobject_cast<const QLineEdit*>(controle) || qobject_cast<const QTextEdit*>(controle) ||
        qobject_cast<const QPlainTextEdit*>(controle))
        return QStringLiteral("TextBox");
    if (qobject_cast<const QComboBox*>(controle))
        return QStringLiteral("ComboBox");
    if (qobject_cast<const QListView*>(controle))
        return QStringLiteral("ListBox");
    if (const auto* etiquette = qobject_cast<const QLabel*>(controle)) {
        // A label that shows a picture is an image, which keeps its look.
        if (etiquette->pixmap().isNull())
            return QStringLiteral("Label");
        return QString();
    }
    if (const auto* bouton = qobject_cast<const QToolButton*>(controle)) {
        if (bouton->isCheckable())
            return QStringLiteral("SftButton");
    }
    return QString();
}

QString DossierSkins()
{
    return Lib_Public::CheckRep(DossierApplication) +
           (Environnement_KX ? QStringLiteral("Settings/Skins/Styles")
                             : QStringLiteral("Trelvin/Settings/_Skins/Styles"));
}

QString CheminSkin()
{
    return DossierSkins() + QStringLiteral("/iTunes");
}

void InitGeneralLook(int32_t)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_Look:InitGeneralLook"));
    // The skin of the original is the Fusion style painted with the style's colours; no skin file
    // is needed, so a missing skin folder changes nothing.
    err.Pas(10, [&] {
        QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
        if (!style)
            Lib_Public::Err_Raise(429, QStringLiteral("Style Fusion introuvable"));
        QApplication::setStyle(style);
    });
    err.Pas(20, [&] {
        QPalette palette = QApplication::style()->standardPalette();
        // The style's colours for live controls, in the active window and in the others alike.
        const std::pair<QPalette::ColorRole, QColor> vivantes[] = {
            {QPalette::Window, WinColor::toQColor(kGrisFenetre)},
            {QPalette::WindowText, Qt::black},
            {QPalette::Button, WinColor::toQColor(kOngletDebut)},
            {QPalette::ButtonText, Qt::black},
            {QPalette::Base, Qt::white},
            {QPalette::AlternateBase, WinColor::toQColor(kOngletDebut)},
            {QPalette::Text, Qt::black},
            {QPalette::Highlight, WinColor::toQColor(kOngletActifFin)},
            {QPalette::HighlightedText, Qt::black},
            {QPalette::ToolTipBase, WinColor::toQColor(kJauneSaisie)},
            {QPalette::ToolTipText, Qt::black},
            {QPalette::Dark, WinColor::toQColor(kEnteteCadreFonce)},
        };
        for (const auto& [role, couleur] : vivantes)
            colorerVivant(palette, role, couleur);
        // Disabled controls: grey text on the window's grey, no raised face, a field that no
        // longer looks like an entry, a faded selection.
        const std::pair<QPalette::ColorRole, QColor> inertes[] = {
            {QPalette::Window, WinColor::toQColor(kGrisFenetre)},
            {QPalette::WindowText, kTexteInerte},
            {QPalette::Button, WinColor::toQColor(kGrisFenetre)},
            {QPalette::ButtonText, kTexteInerte},
            {QPalette::Base, WinColor::toQColor(kGrisFenetre)},
            {QPalette::AlternateBase, WinColor::toQColor(kGrisFenetre)},
            {QPalette::Text, kTexteInerte},
            {QPalette::Highlight, WinColor::toQColor(kOngletDebut)},
            {QPalette::HighlightedText, kTexteInerte},
            {QPalette::Light, Qt::white},
            {QPalette::Dark, kTexteInerte},
        };
        for (const auto& [role, couleur] : inertes)
            palette.setColor(QPalette::Disabled, role, couleur);
        QApplication::setPalette(palette);
        QApplication::setFont(QFont(QStringLiteral("Arial"), 8));
    });
    PbIStyleLook = 15;
}

void LookFenetre(QWidget* fenetre)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_Look:LookFenetre"));
    if (!fenetre) {
        err.Signaler(91);
        return;
    }
    // The style sheets first if the window is shown, else when it is; then the controls.
    if (fenetre->isVisible())
        poserFeuilles(fenetre);
    else
        LookEnAttente::de(fenetre);
    lookControles(fenetre);
}

void LookFenetreAuPremierAffichage(QWidget* fenetre)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_Look:LookFenetre"));
    if (!fenetre) {
        err.Signaler(91);
        return;
    }
    if (fenetre->isVisible()) {
        LookFenetre(fenetre);
        return;
    }
    LookEnAttente::de(fenetre)->attendreControles();
}

}  // namespace Lib_Look
