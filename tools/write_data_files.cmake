# Writes the small text files of the data folder: the marker the framework
# looks for and one font definition per size multiplier. Each definition
# renders the pixel font at the multiplier's size so that its square pixels
# land on whole screen pixels.
#   cmake -DDATA_DIR=... -DFONT_FILE=Px_IBM_CGA.ttf -P write_data_files.cmake
file(WRITE ${DATA_DIR}/q7f.dat "Marblo data folder\n")
foreach(m 1 2 3 4 5)
  file(WRITE ${DATA_DIR}/fonts/kongtext_${m}x.ini
"# The game's text font for the ${m}x graphics set.
filename = ${FONT_FILE}
outline = 0
outline_color = #000000
size_multiplier = ${m}
")
endforeach()
