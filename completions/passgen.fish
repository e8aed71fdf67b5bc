# fish completion for passgen: its options, with what each does, and the
# sites passgen knows after --site (from the very passgen being completed,
# with the sites files named before it).

function __passgen_sites
    set -l words (commandline -opc)
    # The sites files named so far: --sites-file=FILE or --sites-file FILE.
    set -l files
    for i in (seq 2 (count $words))
        switch $words[$i]
            case '--sites-file=*'
                set -a files $words[$i]
            case --sites-file
                set -l next (math $i + 1)
                test $next -le (count $words); and set -a files --sites-file=$words[$next]
        end
    end
    # The passgen being completed, as typed; where fish cannot run that
    # (a folder not on PATH), the one installed with this file. Each line
    # names a site, with what it shares after a tab, as fish shows it.
    set -l program $words[1]
    set -l installed '@PASSGEN_PROGRAM@'
    if not command -q $program; and not string match -q '@*' -- $installed
        set program $installed
    end
    $program $files --list-sites 2>/dev/null
end

function __passgen_profiles
    set -l program (commandline -opc)[1]
    set -l installed '@PASSGEN_PROGRAM@'
    if not command -q $program; and not string match -q '@*' -- $installed
        set program $installed
    end
    # A profile's name, and the options it amounts to as its description.
    $program --profiles 2>/dev/null | string replace -r '\t([^\t]*)\t.*' '\t$1'
end

complete -c passgen -f
complete -c passgen -s h -l help -d 'Show the help and exit'
complete -c passgen -s V -l version -d 'Show the version and exit'
complete -c passgen -s y -d 'Add the 32 ASCII symbols; require one of each kind'
complete -c passgen -l symbols -d 'As -y; --symbols=SET with these symbols'
complete -c passgen -s B -l no-ambiguous -d 'Leave out look-alikes: 0 O 1 l I | and the quotes'
complete -c passgen -s x -l exclude -x -d 'Leave out these characters'
complete -c passgen -s r -l rules -x -d "Follow a site's password rules" \
  -a 'minlength: maxlength: max-consecutive: required: allowed:'
complete -c passgen -s v -l verbose -d 'State the strength in bits on standard error'
complete -c passgen -s b -l bits -x -d 'Use the shortest length that reaches N bits'
complete -c passgen -s w -l words -d 'Make passphrases: LENGTH counts words'
complete -c passgen -s p -l pronounceable -d 'Make pronounceable passwords of syllables'
complete -c passgen -l word-list -r -F -a 'large short' -d 'Draw the words from a built-in list or a file'
complete -c passgen -l case -x -a 'lower title random' -d 'Write each word or syllable as listed, title or either'
complete -c passgen -l separator -x -d 'Put SEP between the words'
complete -c passgen -l separator-set -x -d 'Put one of CHARS, drawn for each gap, between the words'
complete -c passgen -l site -x -d "Follow the rules a public collection holds for a site" \
  -a '(__passgen_sites)'
complete -c passgen -l sites-file -r -F -d "Read more sites' rules from a JSON file"
complete -c passgen -l list-sites -d 'List the sites whose rules passgen knows'
complete -c passgen -s c -l clip -d 'Put the password on the clipboard, emptied after SECONDS (45)'
complete -c passgen -l qr -d 'Draw the password as a QR code'
complete -c passgen -l show -d 'With --qr, write the password under the code'
complete -c passgen -l wifi -x -d 'Make a Wi-Fi password for network NAME'
complete -c passgen -l wifi-hidden -d "With --wifi, mark the network hidden in its code"
complete -c passgen -l list-syllables -d 'List the syllables of pronounceable passwords'
complete -c passgen -s P -l profile -x -d 'Use the settings of a profile of the config file' \
  -a '(__passgen_profiles)'
complete -c passgen -l profiles -d 'List the profiles of the config file'
complete -c passgen -l print-config -d 'Print the settings in effect as a profile to paste'
complete -c passgen -l no-config -d 'Read no config file'
