// The background-file chooser as the user opens it on the X display, from the editor's tool menu
// "Appliquer un fichier en fond sonore...": a window of its designed 7500 x 1770 twips (500 x 118
// pixels), every control inside it, none over another, each caption whole; "Abandonner" clicked
// with the mouse closes it.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "AttenteEditeur.h"
#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "editor/FrmEditorChooseBackgroundFile.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

using namespace entree_x11;

// The menu click can stay inside the chooser's own event loop until the window closes, so the
// checks cannot simply follow it. A timer armed beforehand finds the exposed window, measures it,
// collects the faults in locals and clicks "Abandonner"; the assertions read those locals once the
// chooser is unloaded.
TEST(ParcoursFondSonore, TheChooserHasItsDesignedSizeWithEveryControlWholeAndApart)
{
    player::useBackend(player::Backend::Null);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    DossierSettings = dossier.path() + QStringLiteral("/");
    QDir().mkpath(dossier.filePath(QStringLiteral("KX7_Trelvin")));
    const QString son = dossier.filePath(QStringLiteral("ton.wav"));
    ASSERT_TRUE(player_test::makeMedia(son, QStringLiteral("sine=frequency=440:sample_rate=44100:duration=2"),
                                       {QStringLiteral("-ac"), QStringLiteral("2")}));
    BoxScript boites;

    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_NE(w, nullptr);
    w->move(0, 0);
    w->show();
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    // The count of finished loads is read before LoadSound, so the wait has a starting value this
    // load has not yet changed. A return of 0 alone does not end the load.
    const int chargements = w->PvIChargementsTermines;
    ASSERT_EQ(c->LoadSound(son), 0);
    ASSERT_TRUE(attente_editeur::chargementTermine(w, chargements));
    ASSERT_GT(c->SoundDuration(), 0);
    pomper(300);

    bool vu = false;
    QSize taille;
    QStringList defauts;
    QTimer guet;
    guet.setInterval(50);
    QObject::connect(&guet, &QTimer::timeout, [&] {
        FrmEditorChooseBackgroundFile* d = FrmEditorChooseBackgroundFile::Charge();
        if (vu || d == nullptr || !d->windowHandle() || !d->windowHandle()->isExposed())
            return;
        // Both are set before pomper, which runs the event loop: a timer still ticking every 50 ms
        // would enter this slot again during the 200 ms pause.
        vu = true;
        guet.stop();
        pomper(200);
        taille = d->size();
        const QList<QWidget*> controles{d->TextPathname, d->CommandBrowse, d->CheckLoop, d->Label,
                                        d->SliderVolume, d->CommandCancel, d->CommandOK};
        for (QWidget* a : controles) {
            const QString nom = a->objectName().isEmpty() ? a->metaObject()->className() : a->objectName();
            // geometry() is relative to the parent widget, so this comparison, like the overlap
            // test, holds for controls placed directly in the dialog.
            if (!d->rect().contains(a->geometry()))
                defauts << nom + QStringLiteral(" outside the window");
            // Comparing the pointers takes each pair once and never a control with itself.
            // Rectangles that only touch share no pixel and do not count as overlapping.
            for (QWidget* b : controles)
                if (a < b && a->geometry().intersects(b->geometry()))
                    defauts << nom + QStringLiteral(" over ") + b->objectName();
            // A caption is whole when it fits the button with a little room on each side, or
            // when the box or label is as wide as the style wants it.
            const auto* bouton = qobject_cast<QPushButton*>(a);
            // A button whose text is 60 pixels wide must be at least 68 wide. The line edit and
            // the slider have no caption, so the test below leaves them out.
            const int voulue = bouton != nullptr ? bouton->fontMetrics().horizontalAdvance(bouton->text()) + 8
                                                 : a->sizeHint().width();
            if ((bouton != nullptr || a == d->CheckLoop || a == d->Label) && voulue > a->width())
                defauts << nom + QStringLiteral(" cuts its caption");
        }
        d->grab().save(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fond_sonore.png")));
        cliquer(centre(d->CommandCancel));
        // If the click did not close the chooser, it is hidden so that the menu call can return.
        // Charge() is asked again because d may be gone by now.
        if (!attendre([&] { return FrmEditorChooseBackgroundFile::Charge() == nullptr; }) &&
            FrmEditorChooseBackgroundFile::Charge() != nullptr)
            FrmEditorChooseBackgroundFile::Charge()->hide();
    });
    guet.start();
    // Must exist before the menus are used, since that call may not return while a modal window is
    // up.
    GardeModale garde;
    ASSERT_TRUE(choisirDansMenus(w->BarreMenus, w->mnuZodid, w->mnuZodidApplyBackground));
    ASSERT_TRUE(attendre([&] { return vu && FrmEditorChooseBackgroundFile::Charge() == nullptr; }));
    EXPECT_EQ(taille, QSize(500, 118));
    EXPECT_TRUE(defauts.isEmpty()) << defauts.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(FrmEditorChooseBackgroundFile::PbSPathname.isEmpty());

    Frm_Main_Editor::Decharger();
    pomper(200);
}
