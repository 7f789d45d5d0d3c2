// The ACM encoder chooser, shown directly (nothing in the program opens it): the layer's encoder
// and its formats, the choice written into the editor, and a cancel or an empty list that leave it.
#include <QComboBox>

#include "DialogueFixture.h"
#include "editor/FrmEditorACMCodecs.h"

using dialogue::presser;
using dialogue::repondre;
using dialogue::touche;

using Acm = FrmEditorACMCodecs;

class CodecsTest : public DialogueTest {};

TEST_F(CodecsTest, ChosenEncoderAndFormatGoToTheEditor)
{
    ouvrir();
    e()->PbIACMCodec = 5;
    e()->PbIACMCodecFormat = 5;
    repondre<Acm>([&](Acm& d) {
        ASSERT_EQ(d.ComboCodecs->count(), 1);
        EXPECT_EQ(d.ComboCodecs->currentText(), QStringLiteral("PCM"));
        ASSERT_EQ(d.ComboCodecFormats->count(), 4);
        EXPECT_EQ(d.ComboCodecFormats->currentIndex(), 0);
        // Esc presses nothing here.
        touche(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        d.ComboCodecFormats->setFocus();
        touche(&d, Qt::Key_End);
        presser(d.CommandOK);
    });
    EXPECT_EQ(Acm::Charge(), nullptr);  // unloaded
    EXPECT_EQ(e()->PbIACMCodec, 0);
    EXPECT_EQ(e()->PbIACMCodecFormat, 3);
    // "Abandonner" leaves them; the next showing lists afresh from format 0.
    repondre<Acm>([&](Acm& d) {
        EXPECT_EQ(d.ComboCodecFormats->currentIndex(), 0);
        presser(d.CommandCancel);
    });
    EXPECT_EQ(e()->PbIACMCodecFormat, 3);
}

TEST_F(CodecsTest, NoEncoderListedLeavesTheIndexesAlone)
{
    preparer([](FakeSoundEditor& f) { f.forceResult(QStringLiteral("ExportAcmCodecsGetCount"), 0); });
    ouvrir();
    e()->PbIACMCodec = 0;
    e()->PbIACMCodecFormat = 2;
    editeur::effacerTraces();
    repondre<Acm>([&](Acm& d) {
        EXPECT_EQ(d.ComboCodecs->count(), 0);
        EXPECT_EQ(d.ComboCodecFormats->count(), 0);
        presser(d.CommandOK);
    });
    // Selecting the first of no encoder is reported; nothing is written.
    EXPECT_EQ(editeur::compterTraces(QStringLiteral("FrmEditorACMCodecs:Form_Load")), 1);
    EXPECT_EQ(e()->PbIACMCodec, 0);
    EXPECT_EQ(e()->PbIACMCodecFormat, 2);
    EXPECT_TRUE(boites_.requests().empty());
}
