# A directory that the user may read but not write: it opens for reading
# only, and the first read is refused by the system.
AS_NOBODY=1
mkdir rotain.pgm
chmod 555 rotain.pgm
