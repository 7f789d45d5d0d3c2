// The frame every dialog of the sound editor shares: a fixed-size QDialog named after its design
// window, with no close, minimise or maximise button, shown modally over the editor window, whose
// cancelling button answers Esc (and the window manager's close) while no button answers Enter, and
// whose key preview hands every key once to Frm_Main.GestionClavier so that the cart and network
// shortcuts stay live while it is open. It also gives the dialogs their number and digits-only
// boxes, their decimal key filter, their decimal reading and writing in the user's number format,
// and their validation box.
//
// How a command shows a dialog and reads its answer: the dialog's hand-back fields (`Pb...`) are
// static members of its class, so they belong to the window object and outlive its controls. The
// command sets the dialog's input field first (`FrmEditorVolume::PbIVolumeMode = 1`), then calls
// `FrmEditorVolume::Afficher()`, which loads the dialog when it is not loaded (its controls built
// from the design, then Form_Load: the shutdown refusal, or the common look and the dialog's own
// initialisation), sets `PbIUserResponse` to 2 (Cancel) for this showing, and runs `exec()` owned
// by Frm_Main_Editor: window events, timers and the engine keep running meanwhile. Afficher returns
// once the dialog unloaded itself (its controls deleted, `FrmEditorVolume::Charge()` nullptr) or hid
// itself (still loaded: the command reads its controls, e.g. `FrmEditorNormalize::Charge()->
// TextNormalizeTarget`). The command then reads the fields: `PbIUserResponse` 2 is Cancel
// (`FrmEditorSilence`: `PbLSilenceLengthInMs` -1), anything else OK. A window-manager close is
// "Abandonner". Tests answer without a person through SetReponseTest: the hook is called instead of
// exec() with the loaded dialog, may show it and type or click in it; a hook that leaves without an
// answer is a close. The editor's unload deletes every loaded "FrmEditor..." window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include <QDialog>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QString>

class QLineEdit;
class QSlider;

class DialogueEditeur : public QDialog {
    Q_OBJECT
public:
    // Called instead of exec() at every showing while installed; returns the hook it replaces.
    using ReponseTest = std::function<void(DialogueEditeur&)>;
    static ReponseTest SetReponseTest(ReponseTest hook);

    // Every key of the window, once, whatever control has the focus.
    void Form_KeyDown(int16_t KeyCode, int16_t Shift);

    // Runs one showing of this loaded dialog (see the header comment).
    void Montrer();

    // ---- Numbers in the user's format (decimal texts of the dialogs) ------------------------------
    // The user's locale without group separators, read and written.
    static QLocale LocaleNombres();
    // The character code of the user's decimal separator (44 for ",", 46 for ".").
    static int16_t CodeSeparateurDecimal();
    // A whole text read as a 32-bit float in the user's format, or with "," or "." as its decimal
    // point; false when it does not read (empty, "-" alone, "1,2,3", beyond the float range).
    static bool LireDecimal(const QString& texte, float& valeur);
    // Up to seven significant digits, no trailing zeros ("1,5", "-50", "0,001").
    static QString TexteDecimal(float valeur);

    // The editor window's caption, title of the dialogs' boxes.
    static QString LegendeEditeur();
    // The critical box of a refused value, in front, titled with the editor's caption.
    static void MessageCritique(const QString& message);
    // The slider's tip text beside its thumb while it is dragged.
    static void BulleCurseur(QSlider* curseur, const QString& texte);
    // The text of the box for a field that does not read as a number.
    static const QString& kMessageNumerique();
    // The text of the box for a number outside min..max ("Vous devez saisir une valeur entre 0 et
    // 100", the unit after it when given).
    static QString MessagePlage(double dMin, double dMax, const QString& sUnite = QString());

protected:
    DialogueEditeur(const QString& nom, const QString& legende);

    // What the load step does after the common look (not run during shutdown).
    virtual void Initialiser() {}
    // Before every showing, loaded or hidden: the answer fields set to Cancel.
    virtual void AvantAffichage() {}
    // The cancelling button's handler (Esc and the window manager's close press it).
    virtual void CommandCancel_Click() = 0;

    // The load step: the shutdown refusal, or the common look and Initialiser().
    void Form_Load();

    // Ends the showing: the controls are deleted (the fields stay), or the dialog is only hidden.
    void Decharger();
    void Cacher();

    // ---- Building ------------------------------------------------------------------------------
    // A push button that Enter never presses.
    QPushButton* Bouton(const QString& nom, const QString& texte);
    // A right-aligned text box with its designed text.
    QLineEdit* Texte(const QString& nom, const QString& texte);
    // The fixed size of the laid-out window.
    void Figer();
    // Centred over the editor window instead of the screen.
    void CentrerSurEditeur() { centrerSurEditeur_ = true; }

    // The platform's number-only style: typed characters other than digits are refused (paste is
    // not; the dialog checks the text when it reads it).
    static void ChiffresSeulement(QLineEdit* texte);
    // A box that takes a number: digits, "," and "." (either is the decimal point, whatever the
    // user's format) and, in a box whose range goes below zero, "-". Any other character is
    // refused at its key, and the refusal shows: a beep and a tip under the box, so that a number
    // typed with a stray character is never taken for another one without the user knowing.
    // Paste is not filtered; the dialog checks the whole text when it reads it.
    static void BoiteNombre(QLineEdit* texte, bool bNegatif = false);
    // The window-level key filter: digits, Backspace, "-" and, in a number box or with bDecimal,
    // "," and "." (and the user's decimal separator) pass; other characters, control characters
    // included, are dropped.
    void FiltreTouches(bool bDecimal) { filtre_ = bDecimal ? Filtre::Decimal : Filtre::Signe; }

    // Validation: focus to the box, its text selected, the critical box; the dialog stays open.
    void Refuser(QLineEdit* texte, const QString& message);
    // The whole box read as a number ("," or "." as decimal point, an optional leading "-", blanks
    // around it allowed, nothing else) and checked against dMin..dMax: false after the numeric
    // message when it does not read, after the message naming the range when the number lies
    // outside.
    bool LireNombre(QLineEdit* texte, double dMin, double dMax, const QString& sUnite, double& valeur);
    // The same for a whole number: a fraction is refused with the message naming the whole range
    // rather than rounded, so that the value used is the one the box shows.
    bool LireEntier(QLineEdit* texte, int32_t lMin, int32_t lMax, const QString& sUnite, int32_t& valeur);
    // The text of the box for a number with a fraction where a whole one is needed, with the range
    // when given ("Vous devez saisir une valeur entière entre 0 et 100").
    static QString MessageEntier(std::optional<std::pair<double, double>> plage = std::nullopt,
                                 const QString& sUnite = QString());
    // A box's whole text as a number ("," or "." as decimal point); nothing when it is not one.
    static std::optional<double> NombreDe(const QString& texte);

    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

    // At the centre of the screen (or of the editor window), as laid out.
    void Placer();
    // Owned by the editor window, for the window manager to keep it above it.
    void Rattacher();

private:
    friend class ApercuDialogue;
    enum class Filtre { Aucun, Signe, Decimal };
    // Whether the key press, on its way to the control, is a character the filters drop (a
    // number box then shows its refusal).
    bool CaractereRefuse(QObject* cible, const QKeyEvent& event) const;

    Filtre filtre_ = Filtre::Aucun;
    bool centrerSurEditeur_ = false;
    bool enAffichage_ = false;
    bool repondu_ = false;
    bool dechargement_ = false;
};

// The loaded instance of one dialog class: created at its first showing, gone when it unloads.
template <class T>
class FenetreEditeur : public DialogueEditeur {
public:
    // The loaded dialog, loading it when needed.
    static T* Charger()
    {
        if (charge_ == nullptr) {
            auto* d = new T();
            charge_ = d;
            d->Form_Load();
        }
        return static_cast<T*>(charge_.data());
    }
    // The loaded dialog, or nullptr.
    static T* Charge() { return static_cast<T*>(charge_.data()); }
    // One modal showing (loads the dialog when needed).
    static void Afficher() { Charger()->Montrer(); }
    // Unloads the dialog when loaded (the editor's unload does the same by deleting the window).
    static void Fermer() { delete charge_.data(); }

protected:
    using DialogueEditeur::DialogueEditeur;

    // The dialog's CommandCancel ("Abandonner") and CommandOK ("Ok"), made in that order (their
    // focus order), which run its CommandCancel_Click and CommandOK_Click.
    void BoutonsAbandonnerOk()
    {
        T* dialogue = static_cast<T*>(this);
        dialogue->CommandCancel = Bouton(QStringLiteral("CommandCancel"), QStringLiteral("Abandonner"));
        dialogue->CommandOK = Bouton(QStringLiteral("CommandOK"), QStringLiteral("Ok"));
        connect(dialogue->CommandOK, &QPushButton::clicked, this,
                [dialogue] { dialogue->CommandOK_Click(); });
        connect(dialogue->CommandCancel, &QPushButton::clicked, this,
                [dialogue] { dialogue->CommandCancel_Click(); });
    }
    // The same two buttons at the right end of a row of their own, for the dialog's layout.
    QHBoxLayout* RangeeAbandonnerOk()
    {
        BoutonsAbandonnerOk();
        auto* rangee = new QHBoxLayout();
        rangee->addStretch(1);
        rangee->addWidget(static_cast<T*>(this)->CommandCancel);
        rangee->addWidget(static_cast<T*>(this)->CommandOK);
        return rangee;
    }

private:
    static inline QPointer<DialogueEditeur> charge_;
};
