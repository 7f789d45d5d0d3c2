// The cart wall's share of the music database (current base and station, sound folders) and the
// least forms of the entry points that the bank import and the database reports call: the change
// of bank, eject, the two loaders and the orderly end of the run. The cart wall's own issue
// replaces the least forms with the complete procedures.
#include <QAction>
#include <QLineEdit>

#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "database/Lib_Trelvin.h"
#include "engine/FrmDirectX.h"
#include "settings/FrmSetup.h"

int16_t BaseCourante = 0;
int16_t StationCourante = 1;
int16_t PbINoPremiereStation = 1;
int16_t PbINbStation = 1;
TypeTabDossiersSons TabDossiersSons;

using Lib_Public::GestionErreur;
