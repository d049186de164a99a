package kelotest;

import com.corvane.voralis.kelo.ConnectionSecurityCallback;
import com.corvane.voralis.kelo.KeloException;
import com.corvane.voralis.kelo.KeloFactory;

/** Client calls of the native tests that pass nulls the C++ side cannot type. */
public final class ClientCalls {
    private ClientCalls() {}

    /** A callback that answers nothing. */
    public static final ConnectionSecurityCallback SILENT = new ConnectionSecurityCallback() {
        @Override
        public String onGetUsername() {
            return null;
        }

        @Override
        public String onGetPassword() {
            return null;
        }

        @Override
        public String onGetAuthname() {
            return null;
        }

        @Override
        public String onGetTtl() {
            return null;
        }
    };

    public static void connect(String applicationName, boolean withCallback) throws KeloException {
        KeloFactory.connect(applicationName, withCallback ? SILENT : null);
    }

    public static void connectAllNull() throws KeloException {
        KeloFactory.connect(null, null, null);
    }
}
