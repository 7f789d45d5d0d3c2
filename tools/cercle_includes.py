#!/usr/bin/env python3
"""Measures the include circle of src/ (outside src/platform/ and the programs apart).

Usage: tools/cercle_includes.py [SRC_FOLDER] [-v]

Prints the largest strongly connected component of the include graph counted three ways:
- files: a file is a node, an include an edge (a circle of includes alone);
- modules: a .cpp and the .h of the same base name in the same folder are one node, so a .cpp that
  includes a header "calls" that module;
- classes: as modules, and a .cpp without a header of its own (Frm_Main_Affichage.cpp) belongs to
  the header whose name is its longest "_" prefix (Frm_Main.h), in its folder or else anywhere.
Then the counts that show how far the windows reach down: files outside src/carts/ including
carts/Frm_Main.h, calls of Frm_Main::instance() outside src/carts/, files outside src/settings/
including settings/FrmSetup.h, and the upward includes per layer of src/Couches.txt (-v lists them).
"""

import os
import re
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couches  # noqa: E402


def composantes_fortes(noeuds, aretes):
    """Tarjan's strongly connected components, without recursion."""
    index = {}
    bas = {}
    pile = []
    sur_pile = set()
    resultat = []
    compteur = 0
    for depart in noeuds:
        if depart in index:
            continue
        travail = [(depart, iter(sorted(aretes.get(depart, ()))))]
        index[depart] = bas[depart] = compteur
        compteur += 1
        pile.append(depart)
        sur_pile.add(depart)
        while travail:
            noeud, suivants = travail[-1]
            avance = False
            for suivant in suivants:
                if suivant not in index:
                    index[suivant] = bas[suivant] = compteur
                    compteur += 1
                    pile.append(suivant)
                    sur_pile.add(suivant)
                    travail.append((suivant, iter(sorted(aretes.get(suivant, ())))))
                    avance = True
                    break
                if suivant in sur_pile:
                    bas[noeud] = min(bas[noeud], index[suivant])
            if avance:
                continue
            travail.pop()
            if travail:
                parent = travail[-1][0]
                bas[parent] = min(bas[parent], bas[noeud])
            if bas[noeud] == index[noeud]:
                composante = []
                while True:
                    membre = pile.pop()
                    sur_pile.discard(membre)
                    composante.append(membre)
                    if membre == noeud:
                        break
                resultat.append(composante)
    return resultat


def regrouper(fichiers, par_prefixe):
    """Node of each file: its path without extension, or (par_prefixe) its class's header."""
    sans_ext = {os.path.splitext(f)[0] for f in fichiers if f.endswith(".h")}
    par_nom = {}
    for s in sans_ext:
        par_nom.setdefault(os.path.basename(s), []).append(s)
    noeud = {}
    for f in fichiers:
        base = os.path.splitext(f)[0]
        if not par_prefixe or base in sans_ext or not f.endswith(".cpp"):
            noeud[f] = base
            continue
        dossier, nom = os.path.split(base)
        trouve = base
        morceaux = nom.split("_")
        for n in range(len(morceaux) - 1, 0, -1):
            prefixe = "_".join(morceaux[:n])
            local = (dossier + "/" if dossier else "") + prefixe
            if local in sans_ext:
                trouve = local
                break
            ailleurs = par_nom.get(prefixe)
            if ailleurs:
                trouve = sorted(ailleurs)[0]
                break
        noeud[f] = trouve
    return noeud


def plus_grand_cercle(fichiers, aretes_fichiers, noeud_de):
    aretes = {}
    for source, cibles in aretes_fichiers.items():
        for cible in cibles:
            a, b = noeud_de[source], noeud_de[cible]
            if a != b:
                aretes.setdefault(a, set()).add(b)
    noeuds = sorted(set(noeud_de.values()))
    composantes = composantes_fortes(noeuds, aretes)
    plus_grande = max(composantes, key=len)
    if len(plus_grande) < 2:
        return 0, 0, len(noeuds)
    membres = set(plus_grande)
    nb_fichiers = sum(1 for f in fichiers if noeud_de[f] in membres)
    return len(plus_grande), nb_fichiers, len(noeuds)


def main():
    arguments = [a for a in sys.argv[1:] if a != "-v"]
    detail = "-v" in sys.argv[1:]
    racine = arguments[0] if arguments else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    racine = os.path.abspath(racine)
    noms, entrees = couches.lire_couches(racine)

    tous = couches.fichiers_src(racine)
    dans_graphe = [
        f for f in tous if not f.startswith("platform/") and couches.couche_de(f, noms, entrees) is not None
    ]
    retenus = set(dans_graphe)
    aretes = {}
    for f in dans_graphe:
        for _, _, cible in couches.includes(racine, f):
            if cible in retenus and cible != f:
                aretes.setdefault(f, set()).add(cible)

    print(f"src: {racine}")
    print(f"files outside src/platform/ (programs apart excluded): {len(dans_graphe)}")
    taille, nb, total = plus_grand_cercle(dans_graphe, aretes, {f: f for f in dans_graphe})
    print(f"largest circle of includes alone: {taille} files (of {total})")
    taille, nb, total = plus_grand_cercle(dans_graphe, aretes, regrouper(dans_graphe, False))
    print(f"largest circle, .cpp and .h of one name as one module: {taille} modules (of {total}), {nb} files")
    taille, nb, total = plus_grand_cercle(dans_graphe, aretes, regrouper(dans_graphe, True))
    print(f"largest circle, a .cpp joined to its class's header: {taille} classes (of {total}), {nb} files")

    def inclut(f, cible):
        return any(c == cible for _, _, c in couches.includes(racine, f))

    frm_main = [f for f in tous if not f.startswith("carts/") and inclut(f, "carts/Frm_Main.h")]
    print(f"files outside src/carts/ including carts/Frm_Main.h: {len(frm_main)}")
    appel = re.compile(r"Frm_Main::instance\(\)")
    appels = 0
    for f in tous:
        if f.startswith("carts/"):
            continue
        with open(os.path.join(racine, f), encoding="utf-8", errors="replace") as fichier:
            appels += len(appel.findall(fichier.read()))
    print(f"calls of Frm_Main::instance() outside src/carts/: {appels}")
    setup = [f for f in tous if not f.startswith("settings/") and inclut(f, "settings/FrmSetup.h")]
    print(f"files outside src/settings/ including settings/FrmSetup.h: {len(setup)}")

    fautes = couches.includes_interdits(racine)
    print("upward includes per layer (src/Couches.txt):")
    for nom in noms:
        siennes = [x for x in fautes if x[3] == nom]
        print(f"  {nom}: {len(siennes)} includes in {len({x[0] for x in siennes})} files")
        if detail:
            for chemin, numero, ecrit, _, couche_cible in siennes:
                print(f"    {chemin}:{numero}: \"{ecrit}\" ({couche_cible})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
