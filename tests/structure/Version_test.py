#!/usr/bin/env python3
"""The program's version follows its sources: src/BuildInfo.cmake on small trees made here.

Usage: Version_test.py SRC_FOLDER CMAKE GENERATOR CXX_COMPILER

First the rule, case by case: the time of the last commit, a later edit of a tracked file of the
program's sources (and not of another file), a shallow clone, a tree without git history, a tree inside another repository, and the header left
untouched when nothing changed. Then the build: a small project that includes BuildInfo.cmake as
src/ does, built after a first commit, again with nothing changed (nothing rebuilt), and after a
second commit (the new time, without a new configure).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

T1 = 1767261600  # 2026-01-01 10:00:00 UTC
T2 = T1 + 86400 + 3600 + 60
T3 = T2 + 7200 + 120


def attendu(secondes):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(secondes))


def ecrire(chemin, texte, quand=None):
    os.makedirs(os.path.dirname(chemin), exist_ok=True)
    with open(chemin, "w", encoding="utf-8") as fichier:
        fichier.write(texte)
    if quand is not None:
        os.utime(chemin, (quand, quand))


def git(dossier, *arguments, quand=None):
    env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
               GIT_COMMITTER_EMAIL="t@t")
    if quand is not None:
        env["GIT_AUTHOR_DATE"] = env["GIT_COMMITTER_DATE"] = "@%d +0000" % quand
    subprocess.run(["git", "-C", dossier, *arguments], check=True, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def depot(dossier):
    """A checkout with a first commit at T1 whose files were touched later, unchanged."""
    ecrire(os.path.join(dossier, "CMakeLists.txt"), "# top\n")
    ecrire(os.path.join(dossier, "src", "a.cpp"), "int a;\n")
    git(dossier, "init", "-q")
    git(dossier, "add", ".")
    git(dossier, "commit", "-q", "-m", "first", quand=T1)
    for nom in ("CMakeLists.txt", "src/a.cpp"):
        os.utime(os.path.join(dossier, nom), (T3, T3))


def version(source, cmake, sortie):
    subprocess.run([cmake, "-DSOURCE_DIR=" + source, "-DTEMPLATE=" + os.path.join(SRC, "BuildInfo.h.in"),
                    "-DOUTPUT=" + sortie, "-P", os.path.join(SRC, "BuildInfo.cmake")], check=True)
    with open(sortie, encoding="utf-8") as fichier:
        for ligne in fichier:
            if ligne.startswith("#define KX7_VERSION_DATETIME "):
                return ligne.split('"')[1]
    return None


def cas_regle(racine, cmake):
    """(name, source folder, expected time), each case prepared in its own folder."""
    cas = []

    un = os.path.join(racine, "un")
    depot(un)
    cas.append(("last commit, files touched but unchanged", un, T1))

    deux = os.path.join(racine, "deux")
    depot(deux)
    ecrire(os.path.join(deux, "src", "b.cpp"), "int b;\n")
    git(deux, "add", ".")
    git(deux, "commit", "-q", "-m", "second", quand=T2)
    cas.append(("second commit", deux, T2))

    edite = os.path.join(racine, "edite")
    depot(edite)
    ecrire(os.path.join(edite, "src", "a.cpp"), "int a = 1;\n", quand=T2)
    cas.append(("tracked file edited after the commit", edite, T2))

    ancien = os.path.join(racine, "ancien")
    depot(ancien)
    ecrire(os.path.join(ancien, "src", "a.cpp"), "int a = 2;\n", quand=T1 - 3600)
    cas.append(("edited file older than the commit", ancien, T1))

    ailleurs = os.path.join(racine, "ailleurs")
    depot(ailleurs)
    ecrire(os.path.join(ailleurs, "README.md"), "text\n")
    git(ailleurs, "add", ".")
    git(ailleurs, "commit", "-q", "-m", "text", quand=T2)
    ecrire(os.path.join(ailleurs, "README.md"), "other text\n", quand=T3)
    cas.append(("edited file outside the program's sources", ailleurs, T2))

    superficiel = os.path.join(racine, "superficiel")
    subprocess.run(["git", "clone", "-q", "--depth", "1", "file://" + deux, superficiel], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cas.append(("shallow clone", superficiel, T2))

    archive = os.path.join(racine, "archive")
    ecrire(os.path.join(archive, "CMakeLists.txt"), "# top\n", quand=T1)
    ecrire(os.path.join(archive, "src", "a.cpp"), "int a;\n", quand=T1)
    ecrire(os.path.join(archive, "src", "sous", "b.cpp"), "int b;\n", quand=T2)
    ecrire(os.path.join(archive, "README.md"), "text\n", quand=T3)
    cas.append(("no git: newest file of src/ and CMakeLists.txt", archive, T2))

    interieur = os.path.join(racine, "autre")
    depot(interieur)
    dedans = os.path.join(interieur, "arbre")
    ecrire(os.path.join(dedans, "CMakeLists.txt"), "# top\n", quand=T1)
    ecrire(os.path.join(dedans, "src", "a.cpp"), "int a;\n", quand=T2 + 60)
    cas.append(("tree unpacked inside another repository", dedans, T2 + 60))
    return cas


def verifier_regle(cmake):
    bon = True
    with tempfile.TemporaryDirectory() as racine:
        for nom, source, quand in cas_regle(racine, cmake):
            sortie = os.path.join(racine, "sortie-" + os.path.basename(source), "BuildInfo.h")
            obtenu = version(source, cmake, sortie)
            if obtenu != attendu(quand):
                print("%s: version %s, expected %s" % (nom, obtenu, attendu(quand)))
                bon = False
            # Read again with nothing changed: the header stays as it was, so nothing recompiles.
            os.utime(sortie, (T1, T1))
            version(source, cmake, sortie)
            if os.stat(sortie).st_mtime != T1:
                print("%s: the header was written again though the version did not change" % nom)
                bon = False
    return bon


PROJET = """cmake_minimum_required(VERSION 3.25)
project(versionne CXX)
include({src}/BuildInfo.cmake)
add_library(horloge STATIC horloge.cpp)
kx7_build_info(horloge)
add_executable(versionne main.cpp)
target_link_libraries(versionne PRIVATE horloge)
"""


def verifier_construction(cmake, generateur, compilateur):
    bon = True
    with tempfile.TemporaryDirectory() as racine:
        source = os.path.join(racine, "source")
        build = os.path.join(racine, "build")
        ecrire(os.path.join(source, "CMakeLists.txt"), PROJET.format(src=SRC))
        ecrire(os.path.join(source, "horloge.cpp"),
               '#include "BuildInfo.h"\nconst char* horloge() { return KX7_VERSION_DATETIME; }\n')
        ecrire(os.path.join(source, "main.cpp"),
               '#include <cstdio>\nconst char* horloge();\nint main() { std::puts(horloge()); }\n')
        git(source, "init", "-q")
        git(source, "add", ".")
        git(source, "commit", "-q", "-m", "first", quand=T1)
        subprocess.run([cmake, "-S", source, "-B", build, "-G", generateur,
                        "-DCMAKE_CXX_COMPILER=" + compilateur], check=True, stdout=subprocess.DEVNULL)

        programme = os.path.join(build, "versionne")

        def construire_et_lire():
            subprocess.run([cmake, "--build", build], check=True, stdout=subprocess.DEVNULL)
            return subprocess.run([programme], check=True, capture_output=True, text=True).stdout.strip()

        premier = construire_et_lire()
        if premier != attendu(T1):
            print("first build: version %s, expected %s" % (premier, attendu(T1)))
            bon = False
        avant = os.stat(programme).st_mtime_ns
        time.sleep(1.1)  # a file rebuilt now would carry a later time
        if construire_et_lire() != premier or os.stat(programme).st_mtime_ns != avant:
            print("a build of the same sources rebuilt the program or changed its version")
            bon = False
        git(source, "commit", "-q", "--allow-empty", "-m", "second", quand=T2)
        second = construire_et_lire()
        if second != attendu(T2):
            print("build after a second commit: version %s, expected %s" % (second, attendu(T2)))
            bon = False
    return bon


def main():
    global SRC
    if len(sys.argv) != 5 or not shutil.which("git"):
        print(__doc__)
        return 2
    SRC = os.path.abspath(sys.argv[1])
    cmake, generateur, compilateur = sys.argv[2:5]
    regle = verifier_regle(cmake)
    construction = verifier_construction(cmake, generateur, compilateur)
    return 0 if regle and construction else 1


if __name__ == "__main__":
    sys.exit(main())
