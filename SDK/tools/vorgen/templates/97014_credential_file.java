    // The user name and password of the application's credential file.
    static final class CredentialFile implements ConnectionSecurityCallback
    {
        private final String user;
        private final String password;

        private CredentialFile(String user, String password)
        {
            this.user = user;
            this.password = password;
        }

        static CredentialFile of(String application) throws KeloException
        {
            String home = System.getenv("KELO_HOME");
            if (home == null || home.isEmpty())
            {
                home = System.getProperty("user.home") + "/.kelo";
            }
            Path path = Paths.get(home, "conf", application + ".credential");
            try
            {
                if (!Files.isRegularFile(path, LinkOption.NOFOLLOW_LINKS))
                {
                    throw new KeloException("The credential file " + path + " is missing or not a regular file.");
                }
                EnumSet<PosixFilePermission> others = EnumSet.complementOf(
                        EnumSet.of(PosixFilePermission.OWNER_READ, PosixFilePermission.OWNER_WRITE,
                                   PosixFilePermission.OWNER_EXECUTE));
                others.retainAll(Files.getPosixFilePermissions(path, LinkOption.NOFOLLOW_LINKS));
                if (!others.isEmpty())
                {
                    throw new KeloException("The credential file " + path + " may be read by others: make it mode 0600.");
                }
                List<String> lines = Files.readAllLines(path, StandardCharsets.UTF_8);
                if (lines.size() != 2 || lines.get(0).isEmpty() || lines.get(1).isEmpty())
                {
                    throw new KeloException("The credential file " + path + " must hold two lines: user name and password.");
                }
                return new CredentialFile(lines.get(0), lines.get(1));
            }
            catch (IOException e)
            {
                throw new KeloException("The credential file " + path + " could not be read: " + e.getMessage());
            }
        }

        public String onGetUsername()
        {
            return user;
        }

        public String onGetPassword()
        {
            return password;
        }

        public String onGetAuthname()
        {
            return null;
        }

        public String onGetTtl()
        {
            return "0";
        }
    }
