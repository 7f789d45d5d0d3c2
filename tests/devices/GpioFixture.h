// The GPIO tab's fixture: the options window with column A the only active column, toggle mode,
// no bridge, all inputs 0; and a local board behind the simulated driver.
#pragma once

#include <memory>

#include "ConsoleFactice.h"
#include "carts/MurFixture.h"
#include "platform/gpio/CarteGpio.h"

class GpioTest : public MurTest {
protected:
    void SetUp() override
    {
        MurTest::SetUp();
        FrmSetup* s = setup();
        s->CheckUseCorvaneP8R8->setValue(0);
        s->CheckP8R8ModeContinu->setValue(0);
        for (size_t c = 0; c < 4; ++c)
            s->CheckP8R8ColActif[c]->setValue(c == 0 ? 1 : 0);
        for (VbCheckBox* b : s->ChckBoxP8R8In)
            b->setValue(0);
        effacerTraces();
    }
    void TearDown() override
    {
        setup()->CheckUseCorvaneP8R8->setValue(0);
        for (VbCheckBox* b : setup()->ChckBoxP8R8In)
            b->setValue(0);
        MurTest::TearDown();
    }
    static FrmSetup* setup() { return FrmSetup::instance(); }
    static void entree(int b, int v)
    {
        setup()->ChckBoxP8R8In[static_cast<size_t>(b)]->setValue(static_cast<int16_t>(v));
        pomper();
    }
};

class GpioCarteTest : public GpioTest {
protected:
    void SetUp() override
    {
        GpioTest::SetUp();
        auto sim = std::make_unique<gpio::CarteSimulee>();
        carte = sim.get();
        gpio::InstallerPilote(std::move(sim));
        FrmSetup* s = setup();
        s->TimerP8R8.stop();
        s->TimerP8R8ErrInit.stop();
        s->PvICardP8R8Nb = 0;
        s->PvINbEssaisInitP8R8 = 0;
        s->PvBPortP8R8AZero = {};
        PbBCarteP8R8Prete = false;
        s->CheckP8R8Active->setText(QStringLiteral("Active"));
        s->cbCardType->Clear();
        for (const char* type : {"0: PCI -P16R16", "1: PCI -P8R8", "2: Not Supported"})
            s->cbCardType->AddItem(QString::fromLatin1(type));
        for (VbComboBox* liste : s->ComboP8R8Port)
            liste->Clear();
        s->CheckP8R8Presente->setValue(0);
        for (VbCheckBox* b : s->ChckBoxP8R8Out)
            b->setValue(0);
        effacerTraces();
    }
    void TearDown() override
    {
        FrmSetup* s = setup();
        s->TimerP8R8.stop();
        s->TimerP8R8ErrInit.stop();
        PbBCarteP8R8Prete = false;
        s->PvICardP8R8Nb = 0;
        s->CheckP8R8Presente->setValue(0);
        gpio::InstallerPilote(nullptr);
        GpioTest::TearDown();
    }
    // A board of two 8-bit input ports and one 16-bit output port, and one of four bidirectional
    // 8-bit ports, whose model name comes back padded with zero characters.
    void deuxCartes()
    {
        carte->cartes = {{{2, 1, 0, 16}, QStringLiteral("GPIO gpiochip0")},
                         {{0, 0, 4, 8}, QStringLiteral("PIO-D96") + QString(3, QChar(u'\0'))}};
    }
    // The card-present box arms the retry; its first attempt runs as the retry timer's tick.
    void demarrerCarte()
    {
        setup()->CheckP8R8Presente->setValue(1);
        ASSERT_TRUE(setup()->TimerP8R8ErrInit.isActive());
        setup()->TimerP8R8ErrInit_Timer();
    }
    uint32_t sortie(int16_t c, int16_t port) const { return carte->sorties[{c, port}]; }
    gpio::CarteSimulee* carte = nullptr;
};
