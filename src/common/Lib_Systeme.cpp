// First form of the module: every procedure answers its default until the full module lands.
#include "common/Lib_Systeme.h"

#include <time.h>

bool PbBShift = false;
bool PbBCtrl = false;
bool PbBAlt = false;
int32_t PbLVersionOS = 0;
bool PbBTickCount64 = false;
QString PbSVersionFichier;
QString PbSDossierFolderSelect;

namespace Lib_Systeme {

namespace {
ClockSource g_clock;
LocalTimeSource g_localTime;
FolderSelectHook g_folderHook;
}  // namespace

int64_t CompteurMilliSec()
{
    if (g_clock)
        return g_clock();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
ClockSource SetClockSource(ClockSource source)
{
    std::swap(g_clock, source);
    return source;
}
LocalTimeSource SetLocalTimeSource(LocalTimeSource source)
{
    std::swap(g_localTime, source);
    return source;
}
QDateTime LocalNow()
{
    return g_localTime ? g_localTime() : QDateTime::currentDateTime();
}
void WaitOnDuration(int32_t) {}
QString TimingMilliSec()
{
    return LocalNow().toString(QStringLiteral("HH:mm:ss:zzz"));
}
void TouchesEnfoncees(int16_t nShift)
{
    PbBCtrl = nShift & 2;
    PbBAlt = nShift & 4;
    PbBShift = nShift & 1;
}
QDateTime DateApplication()
{
    return {};
}
QString VersionApplication()
{
    return {};
}
QString ComputerName()
{
    return {};
}
QString GetHostName()
{
    return {};
}
bool SocketsOuvrir()
{
    return true;
}
void SocketsFermer() {}
QString GetOSDisplayString()
{
    PbLVersionOS = 10;
    PbBTickCount64 = true;
    return {};
}
void SetOsReleasePath(const QString&) {}
QString LectureIni(const QString&, const QString&, const QString&, const QString& sDefaut)
{
    return sDefaut;
}
bool EcritureIni(const QString&, const QString&, const QString&, const QString&)
{
    return false;
}
void File_RemoveFlag(const QString&, int32_t) {}
int32_t Reg_GetValue(int32_t, const QString&, const QString&, QString& sValeur)
{
    sValeur.clear();
    return 0;
}
void SetDossierRegistre(const QString&) {}
QString FichierRegistre()
{
    return {};
}
bool File_Exist(const QString&, const QString&, bool)
{
    return false;
}
int64_t TailleDuFichier(const QString&)
{
    return -1;
}
bool File_Copy(const QString&, const QString&, int32_t, QWidget*)
{
    return false;
}
bool File_Delete(const QString&, const QString&, int32_t, QWidget*)
{
    return false;
}
double EspaceLibreDisque(const QString&)
{
    return 0;
}
void VerificationEtCreationRepertoire(const QString&, bool) {}
bool FolderFound(const QString&, bool)
{
    return false;
}
QString FolderSelect(QWidget*, const QString&, const QString&)
{
    return QStringLiteral("*");
}
FolderSelectHook SetFolderSelectHook(FolderSelectHook hook)
{
    std::swap(g_folderHook, hook);
    return hook;
}
QString GetSpecialFolderLocation(int32_t)
{
    return {};
}
QString GetWinDir()
{
    return {};
}
QString GetWinSysDir()
{
    return {};
}
void OublierDossiersConnus() {}
QString LibSize(double)
{
    return {};
}
int32_t ConvertTwipsToPixels(int32_t, int32_t)
{
    return 0;
}
QString InputBoxPW(const QString&, const QString&, const QString&, int32_t, int32_t, const QString&, int32_t)
{
    return {};
}
int32_t ExecuterProgrammeExterne(QWidget*,
                                 const QString&,
                                 const QString&,
                                 const QString&,
                                 const QString&,
                                 int32_t)
{
    return 0;
}
int32_t LancerProcessusExterne(const QString&, const QStringList&, const QString&)
{
    return 0;
}
int32_t AttenteFinProcessusExterne(int32_t, int32_t)
{
    return PROCESSUS_INCONNU;
}
void VersionFichier(const QString&)
{
    PbSVersionFichier.clear();
}
QString ChangeUNCFolder2LocalFolder(int16_t, const QString& sDossier, const QString&)
{
    return sDossier;
}
int32_t PartageVersDossierLocal(std::vector<TypePartage>& partages, const QString&)
{
    partages.clear();
    return 0;
}
int32_t ListePartagesReseau(std::vector<TypePartage>& partages, const QString&)
{
    partages.clear();
    return 0;
}
void SetSambaConfigPath(const QString&) {}

}  // namespace Lib_Systeme
