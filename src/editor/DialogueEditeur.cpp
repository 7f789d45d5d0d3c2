#include "editor/DialogueEditeur.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolTip>

#include "carts/MurCartouches.h"
#include "common/Lib_Look.h"
#include "common/Lib_Public.h"
#include "common/ModalAuDessus.h"
#include "common/VbMsgBox.h"
#include "common/VirtualKey.h"
#include "editor/Frm_Main_Editor.h"

namespace {

DialogueEditeur::ReponseTest gReponseTest;

const char* const kProprieteChiffres = "ChiffresSeulement";
const char* const kProprieteNombre = "BoiteNombre";
const char* const kProprieteNegatif = "BoiteNombreNegatif";

bool EstChiffre(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool EstSeparateur(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('.');
}

// The refusal of a typed character, where the user looks: a beep and a tip under the box.
void MontrerRefus(QLineEdit* boite)
{
    QApplication::beep();
    const QString texte =
        boite->property(kProprieteNegatif).toBool()
            ? QStringLiteral("Caractère refusé : tapez un nombre (chiffres, signe moins, virgule ou point)")
            : QStringLiteral("Caractère refusé : tapez un nombre (chiffres, virgule ou point)");
    QToolTip::showText(boite->mapToGlobal(QPoint(0, boite->height())), texte, boite);
}

QWidget* ProprietaireEditeur()
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance() : nullptr;
}

}  // namespace

// The dialog's key preview: an application filter that sees each key press of the window once, at
// the control that has the focus (or the window when none has), before that control. It hands the
// key to Form_KeyDown, then drops it when it is a character the window's filters refuse.
class ApercuDialogue : public QObject {
public:
    explicit ApercuDialogue(DialogueEditeur* dialogue) : QObject(dialogue), dialogue_(dialogue)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objet, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || dialogue_ == nullptr)
            return false;
        const auto* controle = qobject_cast<const QWidget*>(objet);
        if (controle == nullptr || controle->window() != dialogue_)
            return false;
        const QWidget* focus = QApplication::focusWidget();
        const QWidget* cible = (focus != nullptr && focus->window() == dialogue_) ? focus : dialogue_.data();
        if (controle != cible)
            return false;
        const auto& touche = *static_cast<const QKeyEvent*>(event);
        const VirtualKey::Key vk = VirtualKey::fromEvent(touche);
        if (vk.KeyCode != 0)
            dialogue_->Form_KeyDown(static_cast<int16_t>(vk.KeyCode), static_cast<int16_t>(vk.Shift));
        return dialogue_ != nullptr && dialogue_->CaractereRefuse(objet, touche);
    }

private:
    QPointer<DialogueEditeur> dialogue_;
};

DialogueEditeur::DialogueEditeur(const QString& nom, const QString& legende)
    : QDialog(ProprietaireEditeur(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(nom);
    setWindowTitle(legende);
    setSizeGripEnabled(false);
    new ApercuDialogue(this);
    ModalAuDessus::Installer();
}

DialogueEditeur::ReponseTest DialogueEditeur::SetReponseTest(ReponseTest hook)
{
    ReponseTest ancien = std::move(gReponseTest);
    gReponseTest = std::move(hook);
    return ancien;
}

void DialogueEditeur::Form_Load()
{
    const QString sTag = objectName() + QStringLiteral(":Form_Load");
    if (PbBQuitterApplication) {
        // The refusal leaves the window as designed: the showing command goes on to display it.
        Lib_Public::TraceLog(
            -1, -1, -1,
            QStringLiteral("Form_Load: ") + sTag + QStringLiteral(" |PbBQuitterApplication = True"));
        Vb::MsgBox(QStringLiteral("Form_Load: ") + sTag, Vb::vbOKOnly);
        return;
    }
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] { Lib_Look::LookFenetre(this); });
    err.Pas(20, [&] { Initialiser(); });
}

void DialogueEditeur::Form_KeyDown(int16_t KeyCode, int16_t Shift)
{
    const QString sTag = objectName() + QStringLiteral(":Form_KeyDown");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        int16_t code = KeyCode;
        bool utilisee = false;
        bool depuisReseau = false;
        MurCartouches::instance()->GestionClavier(code, Shift, utilisee, this, sTag, depuisReseau);
    });
}

void DialogueEditeur::Montrer()
{
    // A showing while this one runs (a second command reaching the same dialog) is refused: the
    // first showing's command still waits for its answer.
    if (enAffichage_)
        return;
    AvantAffichage();
    repondu_ = false;
    dechargement_ = false;
    enAffichage_ = true;
    Rattacher();
    Placer();
    QPointer<DialogueEditeur> garde(this);
    if (gReponseTest) {
        ReponseTest hook = gReponseTest;
        hook(*this);
    } else {
        exec();
    }
    if (garde == nullptr)
        return;
    // Left without an answer (the loop ended under it, or a test hook gave none): a close.
    if (!repondu_)
        reject();
    if (garde == nullptr)
        return;
    enAffichage_ = false;
    if (isVisible())
        hide();
    if (dechargement_)
        delete this;
}

void DialogueEditeur::Rattacher()
{
    // A dialog loaded before the editor window existed (the options window, loaded hidden while
    // the editor starts) has no owner: the window manager would then treat it as a window of its
    // own, which a click on any other window of the program buries while its modality keeps that
    // window from taking the click. Owned by the editor window, it is transient for it and stays
    // above it; the modal raise keeps it above the program's other windows.
    if (!Frm_Main_Editor::existe() || parentWidget() == Frm_Main_Editor::instance())
        return;
    const bool visible = isVisible();
    setParent(Frm_Main_Editor::instance(), windowFlags());
    if (visible)
        show();
}

void DialogueEditeur::Decharger()
{
    repondu_ = true;
    dechargement_ = true;
    if (enAffichage_)
        done(QDialog::Rejected);
    else
        deleteLater();
}

void DialogueEditeur::Cacher()
{
    repondu_ = true;
    done(QDialog::Accepted);
}

void DialogueEditeur::reject()
{
    CommandCancel_Click();
}

void DialogueEditeur::keyPressEvent(QKeyEvent* event)
{
    // No button answers Enter.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogueEditeur::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized) ||
        windowModality() == Qt::NonModal || !isVisible())
        return;
    // A window manager that offers to minimise a transient dialog anyway (openbox does) hides it
    // with its editor, while its modality keeps every other window from taking a click. It comes
    // back at once, and the window manager brings its editor back with it.
    QTimer::singleShot(0, this, [this] {
        if (!(windowState() & Qt::WindowMinimized) || windowModality() == Qt::NonModal || !isVisible())
            return;
        if (Frm_Main_Editor::existe() && Frm_Main_Editor::instance()->isMinimized())
            Frm_Main_Editor::instance()->setWindowState(Frm_Main_Editor::instance()->windowState() &
                                                        ~Qt::WindowMinimized);
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    });
}

void DialogueEditeur::Placer()
{
    if (layout() != nullptr)
        layout()->activate();
    QRect zone;
    if (centrerSurEditeur_ && Frm_Main_Editor::existe()) {
        zone = Frm_Main_Editor::instance()->frameGeometry();
    } else {
        QScreen* ecran = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        if (ecran != nullptr)
            zone = ecran->availableGeometry();
    }
    if (zone.isValid())
        move(zone.center() - rect().center());
}

// ---- Building ----------------------------------------------------------------------------------

QPushButton* DialogueEditeur::Bouton(const QString& nom, const QString& texte)
{
    auto* b = new QPushButton(texte, this);
    b->setObjectName(nom);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* DialogueEditeur::Texte(const QString& nom, const QString& texte)
{
    auto* t = new QLineEdit(texte, this);
    t->setObjectName(nom);
    t->setAlignment(Qt::AlignRight);
    return t;
}

void DialogueEditeur::Figer()
{
    // The window keeps the size its contents ask for, also after a load hides some of them.
    if (layout() != nullptr)
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

void DialogueEditeur::BulleCurseur(QSlider* curseur, const QString& texte)
{
    curseur->setToolTip(texte);
    if (!curseur->isSliderDown())
        return;
    QStyleOptionSlider option;
    option.initFrom(curseur);
    option.orientation = curseur->orientation();
    option.minimum = curseur->minimum();
    option.maximum = curseur->maximum();
    option.sliderPosition = curseur->sliderPosition();
    option.sliderValue = curseur->value();
    const QRect pouce =
        curseur->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, curseur);
    QToolTip::showText(curseur->mapToGlobal(pouce.topRight()), texte, curseur);
}

void DialogueEditeur::ChiffresSeulement(QLineEdit* texte)
{
    texte->setProperty(kProprieteChiffres, true);
}

void DialogueEditeur::BoiteNombre(QLineEdit* texte, bool bNegatif)
{
    texte->setProperty(kProprieteNombre, true);
    texte->setProperty(kProprieteNegatif, bNegatif);
}

bool DialogueEditeur::CaractereRefuse(QObject* cible, const QKeyEvent& event) const
{
    const QString texte = event.text();
    if (texte.isEmpty())
        return false;
    switch (event.key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Delete:
            return false;
        default:
            break;
    }
    const Qt::KeyboardModifiers m = event.modifiers();
    // With Ctrl (AltGr aside) a key types a control character: copy, cut, paste and the like.
    const bool controle = (m & Qt::ControlModifier) && !(m & Qt::AltModifier);
    const QChar c = texte.at(0);
    const bool chiffre = EstChiffre(c);
    auto* edit = qobject_cast<QLineEdit*>(cible);
    const bool boiteNombre = edit != nullptr && edit->property(kProprieteNombre).toBool();
    if (filtre_ != Filtre::Aucun) {
        if (controle || c.unicode() < 32 || c.unicode() == 127)
            return true;
        // "," and "." alike are the decimal point where decimals are typed, whatever the user's
        // format: a typed "2.5" never becomes "25".
        const bool decimales = boiteNombre || filtre_ == Filtre::Decimal;
        const bool separateur =
            (decimales && EstSeparateur(c)) ||
            (filtre_ == Filtre::Decimal && c.unicode() == static_cast<char16_t>(CodeSeparateurDecimal()));
        if (!chiffre && c != QLatin1Char('-') && !separateur) {
            if (boiteNombre)
                MontrerRefus(edit);
            return true;
        }
    }
    if (edit == nullptr || controle || c.unicode() < 32 || chiffre)
        return false;
    if (boiteNombre) {
        if (EstSeparateur(c) || (c == QLatin1Char('-') && edit->property(kProprieteNegatif).toBool()))
            return false;
        MontrerRefus(edit);
        return true;
    }
    return edit->property(kProprieteChiffres).toBool();
}

// ---- Numbers and messages ----------------------------------------------------------------------

QLocale DialogueEditeur::LocaleNombres()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

int16_t DialogueEditeur::CodeSeparateurDecimal()
{
    const QString s = QLocale().decimalPoint();
    return s.isEmpty() ? int16_t{46} : static_cast<int16_t>(s.at(0).unicode());
}

bool DialogueEditeur::LireDecimal(const QString& texte, float& valeur)
{
    bool ok = false;
    double v = LocaleNombres().toDouble(texte, &ok);
    if (!ok) {
        // The other of "," and "." as the decimal point.
        const std::optional<double> n = NombreDe(texte);
        ok = n.has_value();
        v = n.value_or(0.0);
    }
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.4028234663852886e38)
        return false;
    valeur = static_cast<float>(v);
    return true;
}

QString DialogueEditeur::TexteDecimal(float valeur)
{
    if (valeur == 0.0f)
        valeur = 0.0f;  // no "-0"
    return LocaleNombres().toString(static_cast<double>(valeur), 'g', 7);
}

QString DialogueEditeur::LegendeEditeur()
{
    return Frm_Main_Editor::existe() ? Frm_Main_Editor::instance()->Caption() : QString();
}

void DialogueEditeur::MessageCritique(const QString& message)
{
    Vb::MsgBox(message, Vb::vbOKOnly + Vb::vbCritical + Vb::vbMsgBoxSetForeground, LegendeEditeur());
}

const QString& DialogueEditeur::kMessageNumerique()
{
    static const QString texte = QStringLiteral("Vous devez saisir une valeur numérique");
    return texte;
}

QString DialogueEditeur::MessagePlage(double dMin, double dMax, const QString& sUnite)
{
    const QLocale l = LocaleNombres();
    QString texte = QStringLiteral("Vous devez saisir une valeur entre ") + l.toString(dMin, 'g', 15) +
                    QStringLiteral(" et ") + l.toString(dMax, 'g', 15);
    if (!sUnite.isEmpty())
        texte += QLatin1Char(' ') + sUnite;
    return texte;
}

std::optional<double> DialogueEditeur::NombreDe(const QString& texte)
{
    const QString t = texte.trimmed();
    QString chiffres;
    qsizetype i = 0;
    if (i < t.size() && t.at(i) == QLatin1Char('-')) {
        chiffres += QLatin1Char('-');
        ++i;
    }
    bool separateur = false;
    bool unChiffre = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (EstChiffre(c)) {
            chiffres += c;
            unChiffre = true;
        } else if (EstSeparateur(c) && !separateur) {
            chiffres += QLatin1Char('.');
            separateur = true;
        } else {
            return std::nullopt;
        }
    }
    if (!unChiffre)
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(chiffres, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString DialogueEditeur::MessageEntier(std::optional<std::pair<double, double>> plage, const QString& sUnite)
{
    if (!plage)
        return QStringLiteral("Vous devez saisir une valeur entière");
    const QLocale l = LocaleNombres();
    QString texte = QStringLiteral("Vous devez saisir une valeur entière entre ") +
                    l.toString(plage->first, 'g', 15) + QStringLiteral(" et ") +
                    l.toString(plage->second, 'g', 15);
    if (!sUnite.isEmpty())
        texte += QLatin1Char(' ') + sUnite;
    return texte;
}

bool DialogueEditeur::LireNombre(QLineEdit* texte,
                                 double dMin,
                                 double dMax,
                                 const QString& sUnite,
                                 double& valeur)
{
    const std::optional<double> v = NombreDe(texte->text());
    if (!v) {
        Refuser(texte, kMessageNumerique());
        return false;
    }
    if (*v < dMin || *v > dMax) {
        Refuser(texte, MessagePlage(dMin, dMax, sUnite));
        return false;
    }
    valeur = *v == 0.0 ? 0.0 : *v;  // no "-0"
    return true;
}

bool DialogueEditeur::LireEntier(QLineEdit* texte,
                                 int32_t lMin,
                                 int32_t lMax,
                                 const QString& sUnite,
                                 int32_t& valeur)
{
    double v = 0;
    if (!LireNombre(texte, lMin, lMax, sUnite, v))
        return false;
    if (v != std::floor(v)) {
        Refuser(texte, MessageEntier(std::pair<double, double>(lMin, lMax), sUnite));
        return false;
    }
    valeur = static_cast<int32_t>(v);
    return true;
}

void DialogueEditeur::Refuser(QLineEdit* texte, const QString& message)
{
    texte->setFocus();
    texte->setSelection(0, std::min(100, static_cast<int>(texte->text().size())));
    MessageCritique(message);
}
