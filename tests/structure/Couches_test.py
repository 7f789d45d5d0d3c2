#!/usr/bin/env python3
"""The include test: no file of src/ includes a file of a layer listed after its own in
src/Couches.txt, the list the build makes its libraries from.

Usage: Couches_test.py SRC_FOLDER

The build already refuses an include that goes up through the include roots; this test also
catches the includes the compiler resolves beside the including file ("FrmDirectX.h" written in
engine/), and it first proves on a small tree of its own that a planted upward include is named.
"""

import os
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import couches  # noqa: E402


def ecrire(racine, chemin, texte):
    complet = os.path.join(racine, chemin)
    os.makedirs(os.path.dirname(complet), exist_ok=True)
    with open(complet, "w", encoding="utf-8") as fichier:
        fichier.write(texte)


def verifier_detection():
    """The checker names each kind of upward include, and only those, on a tree made here."""
    with tempfile.TemporaryDirectory() as racine:
        ecrire(racine, "Couches.txt",
               "base common/\nservices engine/Lib_Trigger\nwindows *\nhors closer/\n")
        ecrire(racine, "common/Outil.h", "#pragma once\n")
        ecrire(racine, "common/Outil.cpp", '#include "common/Outil.h"\n#include "carts/Frm_Main.h"\n')
        ecrire(racine, "engine/Lib_Trigger.h", '#pragma once\n#include "common/Outil.h"\n')
        ecrire(racine, "engine/Lib_Trigger.cpp",
               '#include "engine/Lib_Trigger.h"\n#include <QString>\n\n  #  include "FrmDirectX.h"\n')
        ecrire(racine, "engine/FrmDirectX.h", '#pragma once\n#include "engine/Lib_Trigger.h"\n')
        ecrire(racine, "carts/Frm_Main.h", '#pragma once\n#include "common/Outil.h"\n#include "BuildInfo.h"\n')
        ecrire(racine, "closer/Kill.cpp", '#include "carts/Frm_Main.h"\n')
        ecrire(racine, "common/Libre.cpp", '#include "closer/Kill.h"\n')
        ecrire(racine, "closer/Kill.h", "#pragma once\n")
        trouvees = sorted((f, n, e, c, cc) for f, n, e, c, cc in couches.includes_interdits(racine))
        attendues = [
            ("common/Libre.cpp", 1, "closer/Kill.h", "base", "hors"),
            ("common/Outil.cpp", 2, "carts/Frm_Main.h", "base", "windows"),
            ("engine/Lib_Trigger.cpp", 4, "FrmDirectX.h", "services", "windows"),
        ]
        if trouvees != attendues:
            print("the include checker is wrong on its own tree:")
            print("  found:    ", trouvees)
            print("  expected: ", attendues)
            return False
    return True


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    racine = os.path.abspath(sys.argv[1])
    if not verifier_detection():
        return 1
    noms, _ = couches.lire_couches(racine)
    fautes = couches.includes_interdits(racine)
    for chemin, numero, ecrit, couche, couche_cible in fautes:
        print(f'src/{chemin}:{numero}: includes "{ecrit}": the {couche} layer may not include the '
              f"{couche_cible} layer (layers in order: {', '.join(noms)}; see src/Couches.txt)")
    if fautes:
        print(f"{len(fautes)} forbidden includes")
        return 1
    print(f"no forbidden include (layers: {', '.join(noms)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
