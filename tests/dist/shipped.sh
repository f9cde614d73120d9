# Sourced by install.sh and check-deken.sh: a folder as installed or
# packed, against the build and the sources. Each check sets why when it
# fails. ELF files of any processor are read with readelf, PE files with
# objdump (Debian's reads both Windows kinds).

# sections <file>: the file's section names, one a line.
sections() {
    case $(file -b "$1") in
    ELF*) readelf -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]\{1,\}\) .*/\1/p' ;;
    PE*) objdump -h "$1" | awk '$1 ~ /^[0-9]+$/ { print $2 }' ;;
    esac
}
# section_bytes <file> <section>: a dump of one section's contents.
section_bytes() {
    case $(file -b "$1") in
    ELF*) readelf -x "$2" "$1" | tail -n +3 ;;
    *) objdump -s -j "$2" "$1" | tail -n +4 ;;
    esac
}
# stripped_of <shipped> <built>: true when the shipped plug-in is the built
# one without its debug sections: the built file has some, the shipped one
# none, and their code is the same.
stripped_of() {
    why=
    case $(file -b "$2") in
    Mach-O*) macho_stripped_of "$1" "$2"; return ;;
    esac
    built_sections=$(sections "$2")
    shipped_sections=$(sections "$1")
    if [ -z "$built_sections" ] || [ -z "$shipped_sections" ]; then
        why="cannot read the sections of $1 or $2"
        return 1
    fi
    echo "$built_sections" | grep -q '^\.z\{0,1\}debug' ||
        { why="the build's file $2 has no debug information to leave out"; return 1; }
    debug=$(echo "$shipped_sections" | grep '^\.z\{0,1\}debug' | tr '\n' ' ')
    [ -z "$debug" ] || { why="carries debug sections: $debug"; return 1; }
    [ "$(section_bytes "$1" .text)" = "$(section_bytes "$2" .text)" ] ||
        { why="its code (.text) is not that of $2"; return 1; }
}
# macho_stripped_of <shipped> <built>: the same for Mach-O files, slice by
# slice, whose debug information is the map to the objects (OSO entries
# of the symbol table), with LLVM's tools (LLVM_LIPO, LLVM_NM, LLVM_OTOOL).
macho_stripped_of() {
    lipo=${LLVM_LIPO:-llvm-lipo-14} nm=${LLVM_NM:-llvm-nm-14} otool=${LLVM_OTOOL:-llvm-otool-14}
    for arch in $("$lipo" -archs "$2"); do
        if ! "$lipo" -thin "$arch" "$1" -output "$tmp/shipped-slice" ||
            ! "$lipo" -thin "$arch" "$2" -output "$tmp/built-slice"; then
            why="no $arch slice in $1"
            return 1
        fi
        "$nm" -a "$tmp/built-slice" | grep -q ' OSO ' ||
            { why="the build's $arch slice of $2 has no debug map to leave out"; return 1; }
        ! "$nm" -a "$tmp/shipped-slice" | grep -q ' OSO ' ||
            { why="its $arch slice carries a debug map"; return 1; }
        [ "$("$otool" -t "$tmp/shipped-slice" | tail -n +2)" = "$("$otool" -t "$tmp/built-slice" | tail -n +2)" ] ||
            { why="the code of its $arch slice is not that of $2"; return 1; }
    done
}
# pictures_shown <folder> <source dir>: true when every picture that the
# folder's README.md shows is there, at the path it shows it from, as in
# the sources.
pictures_shown() {
    why=
    sed -n 's/.*!\[[^]]*\](\([^):]*\)).*/\1/p' "$1/README.md" >"$tmp/pictures"
    [ -s "$tmp/pictures" ] || { why="README.md shows no picture"; return 1; }
    while read -r pic; do
        cmp -s "$1/$pic" "$2/$pic" || why="$why README.md shows $pic, which is not there;"
    done <"$tmp/pictures"
    [ -z "$why" ]
}
