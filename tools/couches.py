"""The layers of src/ as src/Couches.txt lists them, and the includes between the files of src/.

Shared by the include test (tests/structure/Couches_test.py) and the measuring tool
(tools/cercle_includes.py), so that both judge a file by the same list as the build.
"""

import os
import re

HORS = "hors"  # entries of this name are outside the layering (a program of its own)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
EXTENSIONS = (".h", ".cpp")


def lire_couches(racine_src):
    """Returns (layer names in order, [(layer, entry)]) read from src/Couches.txt."""
    noms = []
    entrees = []
    with open(os.path.join(racine_src, "Couches.txt"), encoding="utf-8") as fichier:
        for ligne in fichier:
            ligne = ligne.split("#", 1)[0].strip()
            if not ligne:
                continue
            couche, entree = ligne.split(None, 1)
            if couche != HORS and couche not in noms:
                noms.append(couche)
            entrees.append((couche, entree.strip()))
    return noms, entrees


def couche_de(chemin, noms, entrees):
    """The layer of a file of src/ (path relative to src/, with "/"); None when outside the layering."""
    sans_ext = os.path.splitext(chemin)[0]
    for couche, entree in entrees:
        if entree == "*":
            continue
        if entree.endswith("/") and chemin.startswith(entree):
            return None if couche == HORS else couche
        if sans_ext == entree:
            return None if couche == HORS else couche
    return noms[-1]


def fichiers_src(racine_src):
    """Every .h and .cpp of src/, relative to src/, sorted."""
    trouves = []
    for dossier, _, noms in os.walk(racine_src):
        for nom in noms:
            if nom.endswith(EXTENSIONS):
                trouves.append(os.path.relpath(os.path.join(dossier, nom), racine_src).replace(os.sep, "/"))
    return sorted(trouves)


def includes(racine_src, chemin):
    """[(line number, written text, resolved path or None)] of the quoted includes of one file.

    Resolved as the compiler does: the including file's own folder first, then src/. An include
    that names no file of src/ (a generated header) resolves to None.
    """
    resultat = []
    dossier = os.path.dirname(chemin)
    with open(os.path.join(racine_src, chemin), encoding="utf-8", errors="replace") as fichier:
        for numero, ligne in enumerate(fichier, 1):
            m = INCLUDE.match(ligne)
            if not m:
                continue
            ecrit = m.group(1)
            cible = None
            for candidat in (os.path.join(dossier, ecrit), ecrit):
                candidat = os.path.normpath(candidat).replace(os.sep, "/")
                if os.path.isfile(os.path.join(racine_src, candidat)):
                    cible = candidat
                    break
            resultat.append((numero, ecrit, cible))
    return resultat


def includes_interdits(racine_src):
    """[(file, line, written include, layer of the file, layer of the included file)] going up."""
    noms, entrees = lire_couches(racine_src)
    rang = {nom: i for i, nom in enumerate(noms)}
    fautes = []
    for chemin in fichiers_src(racine_src):
        couche = couche_de(chemin, noms, entrees)
        if couche is None:
            continue
        for numero, ecrit, cible in includes(racine_src, chemin):
            if cible is None:
                continue
            couche_cible = couche_de(cible, noms, entrees)
            if couche_cible is None or rang[couche_cible] > rang[couche]:
                fautes.append((chemin, numero, ecrit, couche, couche_cible or HORS))
    return fautes
