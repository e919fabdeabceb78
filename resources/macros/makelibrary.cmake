# Writes the Basic library Velkora (one module, Macros) from its source into
# the files the office reads a linked library from:
#   cmake -DSOURCE=<Macros.bas> -DTARGET=<folder> -P makelibrary.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${SOURCE} basic)
string(REPLACE "&" "&amp;" basic "${basic}")
string(REPLACE "<" "&lt;" basic "${basic}")
string(REPLACE ">" "&gt;" basic "${basic}")
string(REPLACE "\"" "&quot;" basic "${basic}")
string(REPLACE "'" "&apos;" basic "${basic}")
set(header "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
file(MAKE_DIRECTORY ${TARGET})
file(WRITE ${TARGET}/script.xlb "${header}<!DOCTYPE library:library PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" \"library.dtd\">
<library:library xmlns:library=\"http://openoffice.org/2000/library\" library:name=\"Velkora\" library:readonly=\"true\" library:passwordprotected=\"false\">
 <library:element library:name=\"Macros\"/>
</library:library>
")
file(WRITE ${TARGET}/Macros.xba "${header}<!DOCTYPE script:module PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" \"module.dtd\">
<script:module xmlns:script=\"http://openoffice.org/2000/script\" script:name=\"Macros\" script:language=\"StarBasic\">${basic}</script:module>
")
