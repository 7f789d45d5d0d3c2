// The sound-editor control's test double: forced results, recorded calls, posted events.
#include "support/FakeSoundEditor.h"

#include <QMetaObject>
#include <QPointer>

namespace {

// The editor constructed last. QPointer goes back to null by itself when that editor is destroyed,
// which is why the destructor has nothing to reset; an older editor still alive does not take the
// place again.
QPointer<FakeSoundEditor> g_last;

// Also takes the int16_t arguments, which are promoted to int, so ids and device numbers need no
// overload of their own.
QString arg(int32_t v)
{
    return QString::number(v);
}

// Lets a text argument be written into a record with the same arg(...) form as a number. The text
// goes in as it stands, without quotes or escaping.
QString arg(const QString& s)
{
    return s;
}

}  // namespace

// The view object of the double: the same forcing and recording, names prefixed with
// "WaveformAnalyzer.".
class FakeWaveformAnalyzer : public soundeditor::WaveformAnalyzer {
public:
    // Only hands the owner on. Nothing here may call fake(), because the owner can still be under
    // construction when the view is made.
    explicit FakeWaveformAnalyzer(ActiveSoundEditor& owner) : soundeditor::WaveformAnalyzer(owner) {}

    int32_t Create(QWidget* parent, int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight) override
    {
        // The call is recorded before a forced result is looked up, so a test finds it whether or
        // not it was made to fail. Create(parent, 0, 10, 640, 120) gives
        // "WaveformAnalyzer.Create(0,10,640,120)"; the parent is left out of the text.
        fake().record(QStringLiteral("WaveformAnalyzer.Create(") + arg(nLeft) + QStringLiteral(",") +
                      arg(nTop) + QStringLiteral(",") + arg(nWidth) + QStringLiteral(",") + arg(nHeight) +
                      QStringLiteral(")"));
        // The key is the name alone, without parentheses or arguments, so one forced result
        // answers every Create whatever its geometry. The base is then skipped, and whatever it
        // would have set up is not there for later calls.
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.Create")))
            return *r;
        // The qualified name calls the base version directly. Without it the virtual call would
        // come back into this override and recurse without end.
        return WaveformAnalyzer::Create(parent, nLeft, nTop, nWidth, nHeight);
    }

    int32_t Move(int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.Move(") + arg(nLeft) + QStringLiteral(",") +
                      arg(nTop) + QStringLiteral(",") + arg(nWidth) + QStringLiteral(",") + arg(nHeight) +
                      QStringLiteral(")"));
        // A forced result leaves the base's geometry as it was: the record shows the move asked
        // for, not one that took place.
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.Move")))
            return *r;
        return WaveformAnalyzer::Move(nLeft, nTop, nWidth, nHeight);
    }

    int32_t EnableScrollbarsDuringPlayback(int32_t bEnable) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.EnableScrollbarsDuringPlayback(") + arg(bEnable) +
                      QStringLiteral(")"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.EnableScrollbarsDuringPlayback")))
            return *r;
        return WaveformAnalyzer::EnableScrollbarsDuringPlayback(bEnable);
    }

    int32_t AnalyzeFullSound() override
    {
        // Members without arguments are recorded in this class by the bare name, with no "()". A
        // test that compares whole records has to write them the same way; the effects object does
        // add the parentheses.
        fake().record(QStringLiteral("WaveformAnalyzer.AnalyzeFullSound"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.AnalyzeFullSound")))
            return *r;
        return WaveformAnalyzer::AnalyzeFullSound();
    }

    int32_t SetDisplayRange(int32_t nBegin, int32_t nEnd) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.SetDisplayRange(") + arg(nBegin) +
                      QStringLiteral(",") + arg(nEnd) + QStringLiteral(")"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.SetDisplayRange")))
            return *r;
        return WaveformAnalyzer::SetDisplayRange(nBegin, nEnd);
    }

    int32_t ZoomIn() override
    {
        // Prefix counting applies to these names: countCalls("WaveformAnalyzer.Zoom") adds up
        // ZoomIn, ZoomOut, ZoomToFullSound and ZoomToSelection, while the full name
        // "WaveformAnalyzer.ZoomIn" counts this one alone.
        fake().record(QStringLiteral("WaveformAnalyzer.ZoomIn"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.ZoomIn")))
            return *r;
        return WaveformAnalyzer::ZoomIn();
    }

    int32_t ZoomOut() override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.ZoomOut"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.ZoomOut")))
            return *r;
        return WaveformAnalyzer::ZoomOut();
    }

    int32_t ZoomToFullSound() override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.ZoomToFullSound"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.ZoomToFullSound")))
            return *r;
        return WaveformAnalyzer::ZoomToFullSound();
    }

    int32_t ZoomToSelection(int32_t bRedraw) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.ZoomToSelection(") + arg(bRedraw) +
                      QStringLiteral(")"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.ZoomToSelection")))
            return *r;
        return WaveformAnalyzer::ZoomToSelection(bRedraw);
    }

    // Works on the base's selection only. A selection set with forceSelection() is a separate
    // value that this call does not change, so GetSelection goes on answering the forced one after
    // it.
    int32_t SetSelection(int32_t nFlag, int32_t nBegin, int32_t nEnd) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.SetSelection(") + arg(nFlag) + QStringLiteral(",") +
                      arg(nBegin) + QStringLiteral(",") + arg(nEnd) + QStringLiteral(")"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.SetSelection")))
            return *r;
        return WaveformAnalyzer::SetSelection(nFlag, nBegin, nEnd);
    }

    int32_t VerticalLineRemove(int16_t nId) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.VerticalLineRemove(") + arg(nId) +
                      QStringLiteral(")"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.VerticalLineRemove")))
            return *r;
        return WaveformAnalyzer::VerticalLineRemove(nId);
    }

    // Does not update linePositions_. Once forceLinePosition() has fixed a line,
    // VerticalLineGetPosition keeps giving that position, whatever is set here.
    int32_t VerticalLineSetPosition(int16_t nId, int32_t nPosition) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.VerticalLineSetPosition(") + arg(nId) +
                      QStringLiteral(",") + arg(nPosition) + QStringLiteral(")"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.VerticalLineSetPosition")))
            return *r;
        return WaveformAnalyzer::VerticalLineSetPosition(nId, nPosition);
    }

    int32_t GraphicItemRemove(int16_t nId) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.GraphicItemRemove(") + arg(nId) + QStringLiteral(")"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.GraphicItemRemove")))
            return *r;
        return WaveformAnalyzer::GraphicItemRemove(nId);
    }

    int32_t Refresh() override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.Refresh"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.Refresh")))
            return *r;
        return WaveformAnalyzer::Refresh();
    }
    // Two things can be forced here on their own: the range written to the references and the code
    // returned. Range only gives the range with 0; code only gives the code and leaves nBegin and
    // nEnd as the caller had them; neither goes to the base.
    int32_t GetDisplayRange(int32_t& nBegin, int32_t& nEnd) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.GetDisplayRange"));
        // Written before the forced code is looked up, so both can arrive together: with the range
        // 1000 to 5000 and a forced result of -1, the caller gets -1 and still finds 1000 and 5000
        // in its variables.
        if (fake().displayRange_) {
            nBegin = (*fake().displayRange_)[0];
            nEnd = (*fake().displayRange_)[1];
        }
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.GetDisplayRange")))
            return *r;
        // With a forced range the base must not run, or it could overwrite the two values just
        // stored.
        if (fake().displayRange_)
            return 0;
        return WaveformAnalyzer::GetDisplayRange(nBegin, nEnd);
    }

    // Follows the same steps as GetDisplayRange, with three values. The existence flag is forced
    // along with the bounds, so a test can answer bExists 0 while nBegin and nEnd still carry
    // numbers.
    int32_t GetSelection(int32_t& bExists, int32_t& nBegin, int32_t& nEnd) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.GetSelection"));
        // The indexes match the order in which forceSelection() stores them: flag, begin, end.
        // Changing one side means changing the other.
        if (fake().selection_) {
            bExists = (*fake().selection_)[0];
            nBegin = (*fake().selection_)[1];
            nEnd = (*fake().selection_)[2];
        }
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.GetSelection")))
            return *r;
        if (fake().selection_)
            return 0;
        return WaveformAnalyzer::GetSelection(bExists, nBegin, nEnd);
    }

    int32_t VerticalLineAdd(int16_t nId,
                            const QString& sLabel,
                            int32_t nPosition,
                            int32_t nColor,
                            int32_t nStyle,
                            int16_t bMovable) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.VerticalLineAdd(%1,%2,%3,%4,%5,%6)")
                          .arg(nId)
                          .arg(sLabel)
                          .arg(nPosition)
                          .arg(nColor)
                          .arg(nStyle)
                          .arg(bMovable));
        // A forced result means the base never gets the line. Reading its position afterwards then
        // needs forceLinePosition() if the test expects a given value.
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.VerticalLineAdd")))
            return *r;
        return WaveformAnalyzer::VerticalLineAdd(nId, sLabel, nPosition, nColor, nStyle, bMovable);
    }

    // The return value is the position itself, so it is forced per line id through linePositions_
    // and not by name: forceResult() on this member has no effect. The read leaves no record
    // either. An id that was not forced is answered by the base, even when other ids are.
    int32_t VerticalLineGetPosition(int16_t nId) override
    {
        auto it = fake().linePositions_.find(nId);
        if (it != fake().linePositions_.end())
            return it->second;
        return WaveformAnalyzer::VerticalLineGetPosition(nId);
    }

    int32_t GraphicItemAdd(const QString& sName,
                           const QString& sLabel,
                           int32_t nPosition,
                           const soundeditor::GraphicItemLine& line) override
    {
        // Of the line record only the colour is written, so two items that differ in another field
        // of it look the same in the calls.
        fake().record(QStringLiteral("WaveformAnalyzer.GraphicItemAdd(%1,%2,%3,%4)")
                          .arg(sName)
                          .arg(sLabel)
                          .arg(nPosition)
                          .arg(line.nColor));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.GraphicItemAdd")))
            return *r;
        return WaveformAnalyzer::GraphicItemAdd(sName, sLabel, nPosition, line);
    }

    // The record carries no settings. With a forced result the structure is left as the caller
    // passed it, so code under test that ignores the code goes on with its own initial values.
    int32_t GetGraphicalSettings2(soundeditor::WaveformSettings& settings) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.GetGraphicalSettings2"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.GetGraphicalSettings2")))
            return *r;
        return WaveformAnalyzer::GetGraphicalSettings2(settings);
    }

    // Only the fact of the call is recorded, not the values. A test that wants them has to read
    // them back with GetGraphicalSettings2, which works when neither member is forced, since both
    // then reach the base.
    int32_t SetGraphicalSettings2(const soundeditor::WaveformSettings& settings) override
    {
        fake().record(QStringLiteral("WaveformAnalyzer.SetGraphicalSettings2"));
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.SetGraphicalSettings2")))
            return *r;
        return WaveformAnalyzer::SetGraphicalSettings2(settings);
    }

    int32_t BitmapViewDrawToHdc(QPainter& painter,
                                int32_t nLeft,
                                int32_t nTop,
                                int32_t nWidth,
                                int32_t nHeight,
                                int32_t nValue1,
                                int32_t nValue2,
                                int32_t nValue3,
                                int32_t& nBegin,
                                int32_t& nEnd) override
    {
        // nBegin and nEnd are references, recorded here as they came in, before the base has a
        // chance to change them. The painter is not part of the text.
        fake().record(QStringLiteral("WaveformAnalyzer.BitmapViewDrawToHdc(%1,%2,%3,%4,%5,%6,%7,%8,%9)")
                          .arg(nLeft)
                          .arg(nTop)
                          .arg(nWidth)
                          .arg(nHeight)
                          .arg(nValue1)
                          .arg(nValue2)
                          .arg(nValue3)
                          .arg(nBegin)
                          .arg(nEnd));
        // A forced result returns with nothing drawn by the base and with nBegin and nEnd
        // untouched.
        if (auto r = fake().forced(QStringLiteral("WaveformAnalyzer.BitmapViewDrawToHdc")))
            return *r;
        return WaveformAnalyzer::BitmapViewDrawToHdc(painter, nLeft, nTop, nWidth, nHeight, nValue1, nValue2,
                                                     nValue3, nBegin, nEnd);
    }

private:
    // The downcast holds because FakeWaveformAnalyzer is made in this file only by the maker that
    // FakeSoundEditor's constructor passes to its base, so the owner is a FakeSoundEditor.
    // Building one over another kind of editor would make every access through here undefined.
    FakeSoundEditor& fake() { return static_cast<FakeSoundEditor&>(owner_); }
};

// The effects object of the double: every member recorded as "Effects.<Member>(args)" (floats as
// QString::number gives them, the reverb record as its four values), answering the result forced
// for "Effects.<Member>", or else what the real member answers.
class FakeSoundEffects : public soundeditor::SoundEffects {
public:
    explicit FakeSoundEffects(ActiveSoundEditor& owner) : soundeditor::SoundEffects(owner) {}

    int32_t VolumeFlatApply(int32_t b, int32_t e, int32_t c, float l, int32_t v) override
    {
        // The list gives the recorded text and the lambda makes the real call, so both must name
        // the same arguments in the same order. VolumeFlatApply(0, 1000, 0, 0.5f, 1) gives
        // "Effects.VolumeFlatApply(0,1000,0,0.5,1)". The lambda captures by reference, which is
        // enough because appel() runs it, if at all, before returning.
        return appel("VolumeFlatApply", {b, e, c, l, v},
                     [&] { return SoundEffects::VolumeFlatApply(b, e, c, l, v); });
    }
    int32_t VolumeSlidingApply(int32_t b, int32_t e, int32_t c, float i, float f, int32_t v) override
    {
        return appel("VolumeSlidingApply", {b, e, c, i, f, v},
                     [&] { return SoundEffects::VolumeSlidingApply(b, e, c, i, f, v); });
    }
    int32_t VolumeAutomationApply(int32_t b,
                                  int32_t e,
                                  int32_t c,
                                  const std::vector<soundeditor::VolumePoint>& points) override
    {
        // The number of points varies, so the list is built up: the three leading values, then
        // position and level for each point. From 0 to 4000 on channel value 0, with points (0, 1)
        // and (4000, 0.25), the record is "Effects.VolumeAutomationApply(0,4000,0,0,1,4000,0.25)".
        // An empty vector leaves just the first three.
        std::vector<Valeur> valeurs{b, e, c};
        for (const auto& p : points) {
            valeurs.emplace_back(p.nPosition);
            valeurs.emplace_back(p.fLevel);
        }
        return appel("VolumeAutomationApply", valeurs,
                     [&] { return SoundEffects::VolumeAutomationApply(b, e, c, points); });
    }
    int32_t TempoApply(int32_t b, int32_t e, float p) override
    {
        return appel("TempoApply", {b, e, p}, [&] { return SoundEffects::TempoApply(b, e, p); });
    }
    int32_t PlaybackRateApply(int32_t b, int32_t e, float p) override
    {
        return appel("PlaybackRateApply", {b, e, p},
                     [&] { return SoundEffects::PlaybackRateApply(b, e, p); });
    }
    int32_t PitchApply(int32_t b, int32_t e, float s) override
    {
        return appel("PitchApply", {b, e, s}, [&] { return SoundEffects::PitchApply(b, e, s); });
    }
    int32_t ReverseApply(int32_t b, int32_t e) override
    {
        return appel("ReverseApply", {b, e}, [&] { return SoundEffects::ReverseApply(b, e); });
    }
    int32_t NormalizationSimpleApply(int32_t b, int32_t e) override
    {
        return appel("NormalizationSimpleApply", {b, e},
                     [&] { return SoundEffects::NormalizationSimpleApply(b, e); });
    }
    int32_t NormalizationAdvancedApply(int32_t b, int32_t e, float t, float lo, float hi, int32_t dc) override
    {
        return appel("NormalizationAdvancedApply", {b, e, t, lo, hi, dc},
                     [&] { return SoundEffects::NormalizationAdvancedApply(b, e, t, lo, hi, dc); });
    }
    int32_t DcOffsetRemovalApply() override
    {
        // The empty list joins to nothing, which gives "Effects.DcOffsetRemovalApply()" with its
        // parentheses. The key for a forced result stays "Effects.DcOffsetRemovalApply".
        return appel("DcOffsetRemovalApply", {}, [&] { return SoundEffects::DcOffsetRemovalApply(); });
    }
    int32_t DirectXApply(int32_t b, int32_t e, int32_t k, const soundeditor::WavesReverbParams& p) override
    {
        // The structure is flattened into the same list, in the order gain, mix, time, ratio. A
        // field added to it later shows up in the records only if it is added here too.
        return appel("DirectXApply", {b, e, k, p.fInGain, p.fReverbMix, p.fReverbTime, p.fHighFreqRTRatio},
                     [&] { return SoundEffects::DirectXApply(b, e, k, p); });
    }
    int32_t EqualizerBandsGetCount() override
    {
        // A forced result stands for the count itself. It is independent of EqualizerBandAdd:
        // bands added through the base do not change a forced count.
        return appel("EqualizerBandsGetCount", {}, [&] { return SoundEffects::EqualizerBandsGetCount(); });
    }
    int32_t EqualizerBandAdd(float f, float w, float g) override
    {
        return appel("EqualizerBandAdd", {f, w, g}, [&] { return SoundEffects::EqualizerBandAdd(f, w, g); });
    }
    int32_t EqualizerBandSetGain(float f, float g) override
    {
        return appel("EqualizerBandSetGain", {f, g},
                     [&] { return SoundEffects::EqualizerBandSetGain(f, g); });
    }
    int32_t EqualizerLoadPreset(int32_t n) override
    {
        // Forcing this leaves the base's bands alone, so a later EqualizerBandsGetCount that is
        // not forced answers as if no preset had been asked for.
        return appel("EqualizerLoadPreset", {n}, [&] { return SoundEffects::EqualizerLoadPreset(n); });
    }
    int32_t EqualizerApply(int32_t b, int32_t e) override
    {
        return appel("EqualizerApply", {b, e}, [&] { return SoundEffects::EqualizerApply(b, e); });
    }
    int32_t FilterApply(int32_t b, int32_t e, int32_t n, int32_t t, float f1, float f2, float g, float w)
        override
    {
        // Eight values with no names in the record: the two ints after the range come first, then
        // the four floats, in the order of the parameters.
        return appel("FilterApply", {b, e, n, t, f1, f2, g, w},
                     [&] { return SoundEffects::FilterApply(b, e, n, t, f1, f2, g, w); });
    }
    int32_t DeNoiseFilterSetNoiseRange(int32_t b, int32_t e) override
    {
        return appel("DeNoiseFilterSetNoiseRange", {b, e},
                     [&] { return SoundEffects::DeNoiseFilterSetNoiseRange(b, e); });
    }
    int32_t DeNoiseFilterApply(int32_t b, int32_t e, int32_t t, int32_t s, float g, float f, float a) override
    {
        return appel("DeNoiseFilterApply", {b, e, t, s, g, f, a},
                     [&] { return SoundEffects::DeNoiseFilterApply(b, e, t, s, g, f, a); });
    }
    int32_t DeClickFilterApply(int32_t b, int32_t e, int32_t s, int32_t g, int32_t p) override
    {
        return appel("DeClickFilterApply", {b, e, s, g, p},
                     [&] { return SoundEffects::DeClickFilterApply(b, e, s, g, p); });
    }
    int32_t VocalRemovalApply(int32_t b, int32_t e, int16_t a, int16_t g, int32_t c) override
    {
        return appel("VocalRemovalApply", {b, e, a, g, c},
                     [&] { return SoundEffects::VocalRemovalApply(b, e, a, g, c); });
    }

    int32_t CustomDspInternalCreate() override
    {
        return appel("CustomDspInternalCreate", {}, [&] { return SoundEffects::CustomDspInternalCreate(); });
    }
    int32_t CustomDspExternalLoad(const QString& f) override
    {
        // The path is written as given, so a comma inside it looks just like a separator between
        // arguments.
        return appel("CustomDspExternalLoad", {f}, [&] { return SoundEffects::CustomDspExternalLoad(f); });
    }
    int32_t CustomDspApply(int32_t b, int32_t e, int32_t h, int32_t v) override
    {
        return appel("CustomDspApply", {b, e, h, v},
                     [&] { return SoundEffects::CustomDspApply(b, e, h, v); });
    }
    int32_t VstLoad(const QString& f) override
    {
        // With a result forced the base is not asked to load the file, so a test can use a path
        // that does not exist and choose the id that comes back.
        return appel("VstLoad", {f}, [&] { return SoundEffects::VstLoad(f); });
    }
    int32_t VstFree(int32_t id) override
    {
        // An id obtained from a forced VstLoad is unknown to the base. A test that forces the load
        // should force this member and VstApply as well, or the base receives an id it did not
        // give out.
        return appel("VstFree", {id}, [&] { return SoundEffects::VstFree(id); });
    }
    int32_t VstApply(int32_t b, int32_t e, int32_t id) override
    {
        return appel("VstApply", {b, e, id}, [&] { return SoundEffects::VstApply(b, e, id); });
    }

private:
    // An argument as the record writes it.
    struct Valeur {
        QString texte;
        Valeur(const QString& v) : texte(v) {}
        Valeur(int32_t v) : texte(QString::number(v)) {}
        Valeur(int16_t v) : texte(QString::number(v)) {}
        // QString::number keeps six significant digits of a double by default, so the float 0.1f
        // is written "0.1" and not with its rounding error, 1.0f is written "1", and 1234567.0f
        // becomes "1.23457e+06".
        Valeur(float v) : texte(QString::number(static_cast<double>(v))) {}
    };

    // The one path all effects go through: build the text, record it, then answer the forced
    // result or run the real member. The real call comes in as a callable so that it is not made
    // at all when a result is forced.
    template <class F>
    int32_t appel(const char* membre, const std::vector<Valeur>& valeurs, F&& reel)
    {
        // The full name serves twice: with the argument list behind it as the record, and alone as
        // the key of the forced result.
        const QString nom = QStringLiteral("Effects.") + QLatin1String(membre);
        QStringList textes;
        for (const Valeur& v : valeurs)
            textes << v.texte;
        fake().record(nom + QStringLiteral("(") + textes.join(QLatin1Char(',')) + QStringLiteral(")"));
        if (auto r = fake().forced(nom))
            return *r;
        return reel();
    }

    FakeSoundEditor& fake() { return static_cast<FakeSoundEditor&>(owner_); }
};

// The two makers put the recording view and effects in place of the real ones. They are handed to
// the base, which is built before the forced results and the calls of this class exist; that is
// why the constructors of both objects only pass the owner on.
FakeSoundEditor::FakeSoundEditor(QObject* parent)
    : ActiveSoundEditor(
          [](ActiveSoundEditor& owner) { return std::make_unique<FakeWaveformAnalyzer>(owner); },
          [](ActiveSoundEditor& owner) { return std::make_unique<FakeSoundEffects>(owner); },
          parent)
{
    g_last = this;
}

FakeSoundEditor::~FakeSoundEditor() = default;

// Sets a process-wide factory and creates nothing: last() changes only once the program asks the
// factory for an editor. It stays in force from test to test until uninstall() or another
// setFactory().
void FakeSoundEditor::install()
{
    ActiveSoundEditor::setFactory([](QObject* parent) { return std::make_unique<FakeSoundEditor>(parent); });
}

// Affects later creations only. Doubles already made stay alive with their owner, and last() can
// still return one.
void FakeSoundEditor::uninstall()
{
    ActiveSoundEditor::setFactory(nullptr);
}

// Null before the first editor is made and after the latest one is destroyed, so a test has to
// check it or be sure the window that owns the editor is open.
FakeSoundEditor* FakeSoundEditor::last()
{
    return g_last.data();
}

// Holds for every call until it is cleared, and a second value for the same name replaces the
// first. Names are "LoadSound" for the editor, "WaveformAnalyzer.ZoomIn" for the view and
// "Effects.VstLoad" for the effects. A name that matches no member is stored without complaint and
// has no effect.
void FakeSoundEditor::forceResult(const QString& member, int32_t result)
{
    forced_[member] = result;
}

// Does nothing when the name was not forced. Selections, ranges, line positions and the file
// answer are kept apart and are not reached from here.
void FakeSoundEditor::clearForced(const QString& member)
{
    forced_.erase(member);
}

// Brings every member back to the base's answers. The calls recorded so far are kept, so counts go
// on from where they were.
void FakeSoundEditor::clearAllForced()
{
    forced_.clear();
    clearForcedReads();
}

// An optional keeps "nothing forced" apart from a forced 0. The callers' "if (auto r = ...)"
// therefore tests whether a value is present, and a forced 0 is returned like any other.
std::optional<int32_t> FakeSoundEditor::forced(const QString& member) const
{
    auto it = forced_.find(member);
    if (it == forced_.end())
        return std::nullopt;
    return it->second;
}

// Replaces the whole answer of the view's GetSelection, and raises no event: use
// raiseWaveAnalyzerSelectionChange() when the program must also be told.
void FakeSoundEditor::forceSelection(int32_t bExists, int32_t nBegin, int32_t nEnd)
{
    selection_ = std::array<int32_t, 3>{bExists, nBegin, nEnd};
}

void FakeSoundEditor::forceDisplayRange(int32_t nBegin, int32_t nEnd)
{
    displayRange_ = std::array<int32_t, 2>{nBegin, nEnd};
}

// Applies even to an id for which no line was added. Each id has one position, the last one given.
void FakeSoundEditor::forceLinePosition(int16_t nId, int32_t nPosition)
{
    linePositions_[nId] = nPosition;
}

// Any path given here counts as an answer, an empty one included, because the test in
// ShowOpenFileDialog is whether the optional is set. Only clearForcedReads() brings the base's
// dialog back.
void FakeSoundEditor::forceOpenFileDialog(const QString& sPath)
{
    openFileAnswer_ = sPath;
}

// The half of clearAllForced() that concerns values read back. Used alone, it keeps the result
// codes set by forceResult().
void FakeSoundEditor::clearForcedReads()
{
    selection_.reset();
    displayRange_.reset();
    linePositions_.clear();
    openFileAnswer_.reset();
}

// Matches the start of the text, with case. "LoadSound" therefore also counts
// LoadSoundFromClipboard, whereas "LoadSound(" counts the loads from a path only. "Effects."
// counts all calls on the effects object, and an empty prefix counts every record.
int FakeSoundEditor::countCalls(const QString& prefix) const
{
    int n = 0;
    for (const QString& c : calls_)
        if (c.startsWith(prefix))
            ++n;
    return n;
}

// The emitter is queued, so the signal comes from the event loop after the current code has
// returned, and not inside the raise call. The test has to let events run, for example with
// attendre(), before it checks the outcome. Several raises arrive in the order they were posted.
// As the editor is the context object, whatever is still pending is dropped when it is destroyed,
// so the captured this is not used after its end.
void FakeSoundEditor::post(std::function<void()> emitter)
{
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

// clang-format off
void FakeSoundEditor::raiseSoundLoadingStarted() { post([this] { emit SoundLoadingStarted(); }); }
// Sends whatever number it is given: no range check, and no need for a start event before it. A
// test writes the whole sequence itself.
void FakeSoundEditor::raiseSoundLoadingPerc(int16_t n) { post([this, n] { emit SoundLoadingPerc(n); }); }
// The result is the test's choice and is not linked to a result forced for LoadSound: the code
// returned by the call and the one in the event can differ.
void FakeSoundEditor::raiseSoundLoadingDone(int32_t r) { post([this, r] { emit SoundLoadingDone(r); }); }
void FakeSoundEditor::raiseWaveAnalysisStart() { post([this] { emit WaveAnalysisStart(); }); }
void FakeSoundEditor::raiseWaveAnalysisPerc(int16_t n) { post([this, n] { emit WaveAnalysisPerc(n); }); }
// The four values of the signal are fixed at 0; a test that needs others has to emit the signal in
// its own post().
void FakeSoundEditor::raiseWaveAnalysisDone() { post([this] { emit WaveAnalysisDone(0, 0, 0, 0); }); }
// c goes out unchanged, here and in the two events below. Nothing ties them together, so a test
// passes the same value three times to describe one edit.
void FakeSoundEditor::raiseSoundEditStarted(int32_t c) { post([this, c] { emit SoundEditStarted(c); }); }
void FakeSoundEditor::raiseSoundEditPerc(int32_t c, int16_t n) { post([this, c, n] { emit SoundEditPerc(c, n); }); }
void FakeSoundEditor::raiseSoundEditDone(int32_t c, int32_t r) { post([this, c, r] { emit SoundEditDone(c, r); }); }
void FakeSoundEditor::raiseSoundExportStarted() { post([this] { emit SoundExportStarted(); }); }
// Takes an int32_t, while the loading, analysis and edit percentages are int16_t, in line with the
// signal each one emits.
void FakeSoundEditor::raiseSoundExportPerc(int32_t n) { post([this, n] { emit SoundExportPerc(n); }); }
void FakeSoundEditor::raiseSoundExportDone(int32_t r) { post([this, r] { emit SoundExportDone(r); }); }
// The playback raises only emit. What GetPlayerStatus answers is not set by them, so a test whose
// code reads the status inside the handler forces that too.
void FakeSoundEditor::raiseSoundPlaybackPlaying() { post([this] { emit SoundPlaybackPlaying(); }); }
void FakeSoundEditor::raiseSoundPlaybackPaused() { post([this] { emit SoundPlaybackPaused(); }); }
void FakeSoundEditor::raiseSoundPlaybackStopped() { post([this] { emit SoundPlaybackStopped(); }); }
void FakeSoundEditor::raiseSoundPlaybackDone() { post([this] { emit SoundPlaybackDone(); }); }
void FakeSoundEditor::raiseWaveAnalyzerMouseNotification(int32_t a, int32_t k, int32_t p)
{
    // The three values between k and p are always sent as 0; only the first two and the last can
    // be chosen.
    post([this, a, k, p] { emit WaveAnalyzerMouseNotification(a, k, 0, 0, 0, p); });
}
void FakeSoundEditor::raiseWaveAnalyzerSelectionChange(int32_t e, int32_t b, int32_t f)
{
    // The order here is flag, begin, end, as in forceSelection(). The event does not alter what
    // GetSelection returns.
    post([this, e, b, f] { emit WaveAnalyzerSelectionChange(e, b, f); });
}
void FakeSoundEditor::raiseWaveAnalyzerDisplayRangeChange(int32_t b, int32_t e)
{
    post([this, b, e] { emit WaveAnalyzerDisplayRangeChange(b, e); });
}
// A drag is played as begin, any number of moves, then end, with the same id in each. The
// positions are only announced: VerticalLineGetPosition follows them only if the test forces it.
void FakeSoundEditor::raiseWaveAnalyzerLineMoveBegin(int16_t id, int32_t p) { post([this, id, p] { emit WaveAnalyzerLineMoveBegin(id, p); }); }
void FakeSoundEditor::raiseWaveAnalyzerLineMoving(int16_t id, int32_t p, int32_t s) { post([this, id, p, s] { emit WaveAnalyzerLineMoving(id, p, s); }); }
void FakeSoundEditor::raiseWaveAnalyzerLineMoveEnd(int16_t id, int32_t p) { post([this, id, p] { emit WaveAnalyzerLineMoveEnd(id, p); }); }
void FakeSoundEditor::raiseStripStopEvent() { post([this] { emit StripStopEvent(); }); }
// The conversion, join and upload events take no argument and send 0 wherever the signal has a
// value, so these raises cannot describe another result, unlike the loading and export ones.
void FakeSoundEditor::raiseConvertSoundFileStarted() { post([this] { emit ConvertSoundFileStarted(0); }); }
void FakeSoundEditor::raiseConvertSoundFileDone() { post([this] { emit ConvertSoundFileDone(0, 0); }); }
void FakeSoundEditor::raiseSoundsJoinStarted() { post([this] { emit SoundsJoinStarted(); }); }
void FakeSoundEditor::raiseSoundsJoinDone() { post([this] { emit SoundsJoinDone(0); }); }
void FakeSoundEditor::raiseSoundUploadStarted() { post([this] { emit SoundUploadStarted(); }); }
void FakeSoundEditor::raiseSoundUploadDone() { post([this] { emit SoundUploadDone(0); }); }
void FakeSoundEditor::raiseAppendAutomationStarted() { post([this] { emit AppendAutomationStarted(); }); }
// The number is passed on as it is, and nothing sends the final event when it reaches 100:
// raiseAppendAutomationDone() has to be called for that.
void FakeSoundEditor::raiseAppendAutomationTotalPerc(int16_t n) { post([this, n] { emit AppendAutomationTotalPerc(n); }); }
void FakeSoundEditor::raiseAppendAutomationDone() { post([this] { emit AppendAutomationDone(0); }); }
// clang-format on

// --- Members ---------------------------------------------------------------------------------

int32_t FakeSoundEditor::InitEditor(QWidget* owner)
{
    // The pattern of most members from here on: record, then forced result, then base. The owner
    // is not in the text. When a result is forced the base's own initialisation does not run, so
    // members left unforced afterwards reach a base that was not initialised by this call.
    record(QStringLiteral("InitEditor"));
    if (auto r = forced(QStringLiteral("InitEditor")))
        return *r;
    return ActiveSoundEditor::InitEditor(owner);
}

int32_t FakeSoundEditor::EnableSoundPreloadForPlayback(int32_t bEnable)
{
    record(QStringLiteral("EnableSoundPreloadForPlayback(") + arg(bEnable) + QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("EnableSoundPreloadForPlayback")))
        return *r;
    return ActiveSoundEditor::EnableSoundPreloadForPlayback(bEnable);
}

int32_t FakeSoundEditor::SetStoreMode(int32_t nMode)
{
    record(QStringLiteral("SetStoreMode(") + arg(nMode) + QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("SetStoreMode")))
        return *r;
    return ActiveSoundEditor::SetStoreMode(nMode);
}

// This read is recorded, unlike GetLoadingMode below. A forced value does not follow SetStoreMode:
// it stays the same whatever mode is set afterwards.
int32_t FakeSoundEditor::GetStoreMode()
{
    record(QStringLiteral("GetStoreMode"));
    if (auto r = forced(QStringLiteral("GetStoreMode")))
        return *r;
    return ActiveSoundEditor::GetStoreMode();
}

int32_t FakeSoundEditor::GetTempFileSize()
{
    record(QStringLiteral("GetTempFileSize"));
    if (auto r = forced(QStringLiteral("GetTempFileSize")))
        return *r;
    return ActiveSoundEditor::GetTempFileSize();
}

int32_t FakeSoundEditor::GetMemoryBufferSize()
{
    record(QStringLiteral("GetMemoryBufferSize"));
    if (auto r = forced(QStringLiteral("GetMemoryBufferSize")))
        return *r;
    return ActiveSoundEditor::GetMemoryBufferSize();
}

int32_t FakeSoundEditor::GetOutputDevicesCount()
{
    record(QStringLiteral("GetOutputDevicesCount"));
    if (auto r = forced(QStringLiteral("GetOutputDevicesCount")))
        return *r;
    return ActiveSoundEditor::GetOutputDevicesCount();
}

int32_t FakeSoundEditor::GetOutputDevice()
{
    // "GetOutputDevice" is also the start of "GetOutputDevicesCount", so counting by this name
    // alone takes in both members.
    record(QStringLiteral("GetOutputDevice"));
    if (auto r = forced(QStringLiteral("GetOutputDevice")))
        return *r;
    return ActiveSoundEditor::GetOutputDevice();
}

int32_t FakeSoundEditor::OutputDeviceSet(int16_t nDevice)
{
    record(QStringLiteral("OutputDeviceSet(") + arg(nDevice) + QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("OutputDeviceSet")))
        return *r;
    return ActiveSoundEditor::OutputDeviceSet(nDevice);
}

int32_t FakeSoundEditor::SetLoadingMode(int32_t nMode)
{
    record(QStringLiteral("SetLoadingMode(") + arg(nMode) + QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("SetLoadingMode")))
        return *r;
    return ActiveSoundEditor::SetLoadingMode(nMode);
}

// Leaves no record, so countCalls("GetLoadingMode") stays at 0 however often the program reads it.
// The value can still be forced.
int32_t FakeSoundEditor::GetLoadingMode()
{
    if (auto r = forced(QStringLiteral("GetLoadingMode")))
        return *r;
    return ActiveSoundEditor::GetLoadingMode();
}

// When forced, the base keeps the insert position it had. A load that then reaches the base does
// not use the position written in the record.
int32_t FakeSoundEditor::SetInsertPos(int32_t nPosition)
{
    record(QStringLiteral("SetInsertPos(") + arg(nPosition) + QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("SetInsertPos")))
        return *r;
    return ActiveSoundEditor::SetInsertPos(nPosition);
}

int32_t FakeSoundEditor::SetMixingPos(int32_t nBegin, int32_t nEnd)
{
    // With 500 and 2500 the record is "SetMixingPos(500,2500)". The bounds are written as
    // received, without ordering or clamping them.
    record(QStringLiteral("SetMixingPos(") + arg(nBegin) + QStringLiteral(",") + arg(nEnd) +
           QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("SetMixingPos")))
        return *r;
    return ActiveSoundEditor::SetMixingPos(nBegin, nEnd);
}

int32_t FakeSoundEditor::SetOverwriteRange(int32_t nBegin, int32_t nEnd)
{
    record(QStringLiteral("SetOverwriteRange(") + arg(nBegin) + QStringLiteral(",") + arg(nEnd) +
           QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("SetOverwriteRange")))
        return *r;
    return ActiveSoundEditor::SetOverwriteRange(nBegin, nEnd);
}

int32_t FakeSoundEditor::LoadSound(const QString& sPath)
{
    record(QStringLiteral("LoadSound(") + arg(sPath) + QStringLiteral(")"));
    // A forced result, success included, means the base never opens the file. Any loading events
    // the program waits for then have to come from the raiseSoundLoading methods, and the duration
    // and format from forced reads.
    if (auto r = forced(QStringLiteral("LoadSound")))
        return *r;
    return ActiveSoundEditor::LoadSound(sPath);
}

int32_t FakeSoundEditor::LoadSoundFromClipboard()
{
    record(QStringLiteral("LoadSoundFromClipboard"));
    if (auto r = forced(QStringLiteral("LoadSoundFromClipboard")))
        return *r;
    return ActiveSoundEditor::LoadSoundFromClipboard();
}

// If a result is forced the base keeps its sound open, so later unforced reads such as
// SoundDuration still describe it.
int32_t FakeSoundEditor::CloseSound()
{
    record(QStringLiteral("CloseSound"));
    if (auto r = forced(QStringLiteral("CloseSound")))
        return *r;
    return ActiveSoundEditor::CloseSound();
}

// This read and the five below it can be forced but are not recorded, so they do not appear among
// the calls a test compares.
int32_t FakeSoundEditor::SoundDuration()
{
    if (auto r = forced(QStringLiteral("SoundDuration")))
        return *r;
    return ActiveSoundEditor::SoundDuration();
}

// Forcing a member to fail does not set the base's error code, since the base is not called. A
// test of the error message forces this one as well.
int32_t FakeSoundEditor::LastErrorCode()
{
    if (auto r = forced(QStringLiteral("LastErrorCode")))
        return *r;
    return ActiveSoundEditor::LastErrorCode();
}

// A forced position is constant: it does not advance between two calls, so a test that needs
// progress forces a new value each time.
int32_t FakeSoundEditor::PlaybackPosition()
{
    if (auto r = forced(QStringLiteral("PlaybackPosition")))
        return *r;
    return ActiveSoundEditor::PlaybackPosition();
}

int32_t FakeSoundEditor::GetPlayerStatus()
{
    if (auto r = forced(QStringLiteral("GetPlayerStatus")))
        return *r;
    return ActiveSoundEditor::GetPlayerStatus();
}

int32_t FakeSoundEditor::GetChannelCount()
{
    if (auto r = forced(QStringLiteral("GetChannelCount")))
        return *r;
    return ActiveSoundEditor::GetChannelCount();
}

int32_t FakeSoundEditor::GetSampleRate()
{
    if (auto r = forced(QStringLiteral("GetSampleRate")))
        return *r;
    return ActiveSoundEditor::GetSampleRate();
}

int32_t FakeSoundEditor::ReduceToRange(int32_t nBegin, int32_t nEnd)
{
    record(QStringLiteral("ReduceToRange(") + arg(nBegin) + QStringLiteral(",") + arg(nEnd) +
           QStringLiteral(")"));
    // The sound stays at full length when this is forced, and SoundDuration goes on giving the
    // length from before unless it is forced to the new one.
    if (auto r = forced(QStringLiteral("ReduceToRange")))
        return *r;
    return ActiveSoundEditor::ReduceToRange(nBegin, nEnd);
}

int32_t FakeSoundEditor::DeleteRange(int32_t nBegin, int32_t nEnd)
{
    record(QStringLiteral("DeleteRange(") + arg(nBegin) + QStringLiteral(",") + arg(nEnd) +
           QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("DeleteRange")))
        return *r;
    return ActiveSoundEditor::DeleteRange(nBegin, nEnd);
}

int32_t FakeSoundEditor::InsertSilence(int32_t nPosition, int32_t nLength)
{
    record(QStringLiteral("InsertSilence(") + arg(nPosition) + QStringLiteral(",") + arg(nLength) +
           QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("InsertSilence")))
        return *r;
    return ActiveSoundEditor::InsertSilence(nPosition, nLength);
}

int32_t FakeSoundEditor::RemoveSilence(int32_t nBegin, int32_t nEnd, int16_t nThreshold, int32_t nMinLength)
{
    // All four arguments are written, so RemoveSilence(0, 8000, 300, 250) gives
    // "RemoveSilence(0,8000,300,250)".
    record(QStringLiteral("RemoveSilence(") + arg(nBegin) + QStringLiteral(",") + arg(nEnd) +
           QStringLiteral(",") + arg(nThreshold) + QStringLiteral(",") + arg(nMinLength) +
           QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("RemoveSilence")))
        return *r;
    return ActiveSoundEditor::RemoveSilence(nBegin, nEnd, nThreshold, nMinLength);
}

int32_t FakeSoundEditor::CopyRangeToClipboard(int32_t nBegin, int32_t nEnd)
{
    record(QStringLiteral("CopyRangeToClipboard(") + arg(nBegin) + QStringLiteral(",") + arg(nEnd) +
           QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("CopyRangeToClipboard")))
        return *r;
    return ActiveSoundEditor::CopyRangeToClipboard(nBegin, nEnd);
}

// Separate from UndoAvailable: forcing one does not change the other, and a forced Undo leaves the
// base's history as it was.
int32_t FakeSoundEditor::Undo()
{
    record(QStringLiteral("Undo"));
    if (auto r = forced(QStringLiteral("Undo")))
        return *r;
    return ActiveSoundEditor::Undo();
}

int32_t FakeSoundEditor::PlaySound()
{
    // "PlaySound" is also the start of "PlaySoundRange(", so a count by this name includes the
    // range plays. Subtracting countCalls("PlaySoundRange") gives the plain ones.
    record(QStringLiteral("PlaySound"));
    if (auto r = forced(QStringLiteral("PlaySound")))
        return *r;
    return ActiveSoundEditor::PlaySound();
}

int32_t FakeSoundEditor::PlaySoundRange(int32_t nBegin, int32_t nEnd)
{
    record(QStringLiteral("PlaySoundRange(") + arg(nBegin) + QStringLiteral(",") + arg(nEnd) +
           QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("PlaySoundRange")))
        return *r;
    return ActiveSoundEditor::PlaySoundRange(nBegin, nEnd);
}

int32_t FakeSoundEditor::PauseSound()
{
    record(QStringLiteral("PauseSound"));
    if (auto r = forced(QStringLiteral("PauseSound")))
        return *r;
    return ActiveSoundEditor::PauseSound();
}

int32_t FakeSoundEditor::ResumeSound()
{
    record(QStringLiteral("ResumeSound"));
    if (auto r = forced(QStringLiteral("ResumeSound")))
        return *r;
    return ActiveSoundEditor::ResumeSound();
}

int32_t FakeSoundEditor::StopSound()
{
    // A forced stop does not reach the base, so a sound the base is really playing goes on.
    record(QStringLiteral("StopSound"));
    if (auto r = forced(QStringLiteral("StopSound")))
        return *r;
    return ActiveSoundEditor::StopSound();
}

int32_t FakeSoundEditor::SeekSound(int32_t nPosition, int32_t nValue)
{
    record(QStringLiteral("SeekSound(") + arg(nPosition) + QStringLiteral(",") + arg(nValue) +
           QStringLiteral(")"));
    if (auto r = forced(QStringLiteral("SeekSound")))
        return *r;
    return ActiveSoundEditor::SeekSound(nPosition, nValue);
}
// Passes straight to the base, with no record. The forced results hold int32_t only, so they
// cannot supply this text; the same goes for GetOutputDeviceDesc.
QString FakeSoundEditor::GetTempFilePathname()
{
    return ActiveSoundEditor::GetTempFilePathname();
}

QString FakeSoundEditor::GetOutputDeviceDesc(int16_t nDevice)
{
    return ActiveSoundEditor::GetOutputDeviceDesc(nDevice);
}

int32_t FakeSoundEditor::SetMixingOptions(int32_t nValue1,
                                          int32_t bLoop,
                                          float fValue3,
                                          float fVolume,
                                          int32_t nValue5)
{
    // The floats go through QString::arg, which writes them in short form: values 0, 1, 0.0f, 0.5f
    // and 0 give "SetMixingOptions(0,1,0,0.5,0)".
    record(QStringLiteral("SetMixingOptions(%1,%2,%3,%4,%5)")
               .arg(nValue1)
               .arg(bLoop)
               .arg(fValue3)
               .arg(fVolume)
               .arg(nValue5));
    if (auto r = forced(QStringLiteral("SetMixingOptions")))
        return *r;
    return ActiveSoundEditor::SetMixingOptions(nValue1, bLoop, fValue3, fVolume, nValue5);
}

QString FakeSoundEditor::ShowOpenFileDialog(const QString& sTitle,
                                            const QString& sText,
                                            const QString& sFilter,
                                            int16_t& nBrowse)
{
    // Only the title is recorded, not the text or the filter.
    record(QStringLiteral("ShowOpenFileDialog(") + sTitle + QStringLiteral(")"));
    // The answer comes from forceOpenFileDialog(), not from forceResult(). When it is set the
    // base's dialog is not called and nBrowse keeps the caller's value; when it is not, the base
    // is called.
    if (openFileAnswer_)
        return *openFileAnswer_;
    return ActiveSoundEditor::ShowOpenFileDialog(sTitle, sText, sFilter, nBrowse);
}

bool FakeSoundEditor::UndoAvailable()
{
    // The forced integer is turned into a bool: 0 answers false and anything else, negative values
    // included, answers true.
    if (auto r = forced(QStringLiteral("UndoAvailable")))
        return *r != 0;
    return ActiveSoundEditor::UndoAvailable();
}

bool FakeSoundEditor::ClipboardSoundAvailable()
{
    if (auto r = forced(QStringLiteral("ClipboardSoundAvailable")))
        return *r != 0;
    return ActiveSoundEditor::ClipboardSoundAvailable();
}

int32_t FakeSoundEditor::ExportToFile(int32_t nSampleRate,
                                      int32_t nChannels,
                                      int32_t nValue,
                                      int32_t nBegin,
                                      int32_t nEnd,
                                      const QString& sPath)
{
    // The path comes last and the two bounds just before it, so a test can check the format with a
    // prefix such as "ExportToFile(44100,2," without knowing the path.
    record(QStringLiteral("ExportToFile(%1,%2,%3,%4,%5,%6)")
               .arg(nSampleRate)
               .arg(nChannels)
               .arg(nValue)
               .arg(nBegin)
               .arg(nEnd)
               .arg(sPath));
    // A forced result means the base writes no file, even when the code says success. Code that
    // opens the exported file next needs the test to put one there.
    if (auto r = forced(QStringLiteral("ExportToFile")))
        return *r;
    return ActiveSoundEditor::ExportToFile(nSampleRate, nChannels, nValue, nBegin, nEnd, sPath);
}

int32_t FakeSoundEditor::CancelExport()
{
    // Recorded with its parentheses, unlike the other editor members without arguments, so an
    // exact comparison needs "CancelExport()". The forced key is "CancelExport" without them.
    record(QStringLiteral("CancelExport()"));
    if (auto r = forced(QStringLiteral("CancelExport")))
        return *r;
    return ActiveSoundEditor::CancelExport();
}

// Not recorded. A forced count says nothing about the codecs themselves, so a loop over it meets
// whatever the base answers for each index.
int32_t FakeSoundEditor::ExportAcmCodecsGetCount()
{
    if (auto r = forced(QStringLiteral("ExportAcmCodecsGetCount")))
        return *r;
    return ActiveSoundEditor::ExportAcmCodecsGetCount();
}
