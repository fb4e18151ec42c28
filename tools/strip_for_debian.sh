#!/bin/sh
# The strip of Debian's own packages (dh_strip): symbols the programs do
# not need, and the compiler's .comment and the .note section, go.
exec strip --remove-section=.comment --remove-section=.note --strip-unneeded "$@"
