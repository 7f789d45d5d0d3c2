// The cart wall's share of the music database: the current base and station, the station range
// of the open database and the suite's sound folders.
#include <QAction>
#include <QLineEdit>

#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "database/Lib_Trelvin.h"
#include "engine/FrmDirectX.h"

using Lib_Public::GestionErreur;
