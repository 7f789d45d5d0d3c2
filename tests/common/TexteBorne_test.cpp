#include <gtest/gtest.h>

#include "common/TexteBorne.h"

namespace {

struct Case {
    const char* name;
    QString texte;
    qsizetype longueur;
    QString attendu;
};

}  // namespace

// A text is cut at the bound, or just before it where the bound falls inside a character as the
// reader sees it.
TEST(TexteBorne, CutsAtTheBoundBetweenTwoCharacters)
{
    const QString e = QStringLiteral("e\u0301");                 // e and its combining acute accent
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // U+1D11E, a surrogate pair
    const Case cases[] = {
        {"shorter", QStringLiteral("Titre"), 8, QStringLiteral("Titre")},
        {"as long", QStringLiteral("Titre"), 5, QStringLiteral("Titre")},
        {"longer", QStringLiteral("Titre long"), 5, QStringLiteral("Titre")},
        {"inside a surrogate pair", QStringLiteral("ab") + clef + QStringLiteral("cd"), 3,
         QStringLiteral("ab")},
        {"after a surrogate pair", QStringLiteral("ab") + clef + QStringLiteral("cd"), 4,
         QStringLiteral("ab") + clef},
        {"between a letter and its accent", QStringLiteral("caf") + e + QStringLiteral(" noir"), 4,
         QStringLiteral("caf")},
        {"after the accent", QStringLiteral("caf") + e + QStringLiteral(" noir"), 5,
         QStringLiteral("caf") + e},
        {"nothing kept", QStringLiteral("Titre"), 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TexteBorne::couper(c.texte, c.longueur), c.attendu);
    }
}

// A megabyte of title keeps the program's bound.
TEST(TexteBorne, KeepsTheBoundOfAMegabyte)
{
    const QString titre = QStringLiteral("Un titre sans fin ").repeated(60000);
    const QString coupe = TexteBorne::couper(titre);
    EXPECT_EQ(coupe.size(), TexteBorne::kLongueurMax);
    EXPECT_TRUE(titre.startsWith(coupe));
}
