// The common save dialog shown for real (offscreen): the filter pairs become the dialog's
// entries, the filter index picks the one shown first, and the chosen path and entry come back.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "common/CommonDialog.h"
#include "support/Attente.h"

namespace {

// Runs answer on the save dialog once it is shown; a dialog still open 5 s later is closed, as a
// failure, so that the test never hangs.
void quandOuvert(std::function<void(QFileDialog*)> answer)
{
    // Owned by the application: a timer still waiting when the last test ends is freed with it.
    auto* t = new QTimer(qApp);
    t->setInterval(10);
    auto depuis = std::make_shared<QElapsedTimer>();
    QObject::connect(t, &QTimer::timeout, [t, answer, depuis] {
        QFileDialog* d = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<QFileDialog*>(w); f != nullptr && f->isVisible())
                d = f;
        if (!depuis->isValid()) {
            if (d == nullptr)
                return;
            depuis->start();
            answer(d);
        }
        if (d == nullptr || depuis->elapsed() > borne(5000)) {
            if (d != nullptr) {
                ADD_FAILURE() << "the dialog stayed open";
                QMetaObject::invokeMethod(d, "reject");
            }
            t->stop();
            t->deleteLater();
        }
    });
    t->start();
}

TEST(CommonDialog, ShowSave_OffersTheFilterPairsAndReturnsTheChoice)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    CommonDialog d;
    d.DialogTitle = QStringLiteral("Exporter le son");
    d.InitDir = dossier.path();
    d.Filter = QStringLiteral("wav|*.wav;*.wave|mp3|*.mp3|aif|*.aif;*.aiff");
    d.FilterIndex = 2;
    d.FileName = dossier.filePath(QStringLiteral("jingle.mp3"));
    QStringList entrees;
    QString montree;
    QString titre;
    quandOuvert([&](QFileDialog* f) {
        entrees = f->nameFilters();
        montree = f->selectedNameFilter();
        titre = f->windowTitle();
        // The user picks the third entry, types a name and presses Enter (once the dialog has seen
        // the name).
        f->selectNameFilter(entrees.value(2));
        auto* nom = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (nom == nullptr) {
            ADD_FAILURE() << "no name field";
            f->close();
            return;
        }
        nom->selectAll();
        QTest::keyClicks(nom, QStringLiteral("choisi.aiff"));
        QCoreApplication::processEvents();
        QTest::keyClick(nom, Qt::Key_Return);
    });
    ASSERT_TRUE(d.ShowSave());
    EXPECT_EQ(entrees, (QStringList{"wav (*.wav *.wave)", "mp3 (*.mp3)", "aif (*.aif *.aiff)"}));
    EXPECT_EQ(montree, QStringLiteral("mp3 (*.mp3)"));
    EXPECT_EQ(titre, QStringLiteral("Exporter le son"));
    EXPECT_EQ(d.FileName, dossier.filePath(QStringLiteral("choisi.aiff")));
    EXPECT_EQ(d.FilterIndex, 3);

    // A cancel leaves the name as it was.
    quandOuvert([](QFileDialog* f) { QTest::keyClick(f, Qt::Key_Escape); });
    EXPECT_FALSE(d.ShowSave());
    EXPECT_EQ(d.FileName, dossier.filePath(QStringLiteral("choisi.aiff")));
}

TEST(CommonDialog, TheHookAnswersInsteadOfTheDialog)
{
    CommonDialog d;
    d.FileName = QStringLiteral("propose.wav");
    QString vu;
    const CommonDialog::Hook avant = CommonDialog::SetHook([&](CommonDialog& c) {
        vu = c.FileName;
        c.FileName = QStringLiteral("/tmp/x.au");
        c.FilterIndex = 8;
        return true;
    });
    EXPECT_TRUE(d.ShowSave());
    CommonDialog::SetHook(avant);
    EXPECT_EQ(vu, QStringLiteral("propose.wav"));
    EXPECT_EQ(d.FileName, QStringLiteral("/tmp/x.au"));
    EXPECT_EQ(d.FilterIndex, 8);
}

}  // namespace
