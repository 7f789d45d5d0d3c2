// The GPIO layer without hardware: the line lists of the settings, and a GPIO chip that is missing
// or that cannot open, which the callers must tell apart.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/gpio/CarteGpio.h"

namespace {

QString lignes(const char* texte)
{
    QStringList l;
    for (unsigned n : gpio::CarteGpiod::LireLignes(QString::fromLatin1(texte), {99}))
        l << QString::number(n);
    return l.join(u',');
}

}  // namespace

TEST(CarteGpiod, LineListsAreRangesOrTheDefault)
{
    const struct {
        const char* texte;
        const char* attendu;
    } cas[] = {
        {"0-3", "0,1,2,3"},  {" 5, 7-8 ,2", "5,7,8,2"},
        {"", "99"},          {"abc", "99"},
        {"4-2", "99"},                        // a range backwards
        {"1-2-3", "99"},     {"0-16", "99"},  // 17 lines: more than a board's 16
        {"0-9,10-16", "99"}, {"0-15", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(lignes(c.texte), QString::fromLatin1(c.attendu)) << c.texte;
}

TEST(CarteGpiod, MissingChipIsNotFoundAndAChipThatCannotOpenSaysWhy)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    gpio::CarteGpiod absente(dossier.filePath(QStringLiteral("gpiochip9")), {0}, {1});
    EXPECT_FALSE(absente.Existe());

    gpio::CarteGpiod nom(QStringLiteral("gpiochip0"), {0}, {1});
    EXPECT_EQ(nom.Chemin(), QStringLiteral("/dev/gpiochip0"));

    // A file that is there but is no GPIO chip: found, then no board, with the reason.
    gpio::CarteGpiod pasUnChip(QStringLiteral("/dev/null"), {0}, {1});
    EXPECT_TRUE(pasUnChip.Existe());
    EXPECT_EQ(pasUnChip.DriverInit(), 0);
    EXPECT_FALSE(pasUnChip.Erreur().isEmpty());
    gpio::InfosCarte infos;
    QString modele;
    EXPECT_FALSE(pasUnChip.GetCardInfo(0, infos, modele));
    EXPECT_EQ(pasUnChip.ReadDI(0, 0), 0U);
    EXPECT_FALSE(pasUnChip.WriteDO(0, 0, 1));
}
