# Writable by the user who runs the program, not readable.
AS_NOBODY=1
chown nobody rotain.pgm
chmod 200 rotain.pgm
