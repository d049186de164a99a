package com.example.trades;

import com.corvane.voralis.kelo.ConnectionSecurityCallback;
import com.corvane.voralis.kelo.KeloConnection;
import com.corvane.voralis.kelo.KeloEnumItems;
import com.corvane.voralis.kelo.KeloException;
import com.corvane.voralis.kelo.KeloFactory;
import com.corvane.voralis.kelo.KeloSession;
import com.corvane.voralis.kelo.KeloTaskOutputHandle;

/**
 * A Java client on the generated messages for both languages: sends one Trade (PlainTrade
 * with --plain) to the application and prints what came back, "answer: <count> <price>
 * <symbol> <volume>", or why there is none. Exits 0 when the task succeeded.
 * Usage: TradeClient <application> <user> <password> [--plain]
 */
public final class TradeClient {
    public static void main(String[] args) throws KeloException {
        final boolean plain = args.length > 3 && args[3].equals("--plain");
        ConnectionSecurityCallback credentials = new ConnectionSecurityCallback() {
            @Override public String onGetUsername() { return args[1]; }
            @Override public String onGetPassword() { return args[2]; }
            @Override public String onGetAuthname() { return null; }
            @Override public String onGetTtl() { return "3600"; }
        };
        int status = 1;
        KeloFactory.initialize();
        try {
            KeloConnection connection = KeloFactory.connect(args[0], credentials);
            KeloSession session = connection.createSession("trades", "", 0, null, new byte[0], null);
            if (plain) {
                PlainTrade trade = new PlainTrade();
                trade.setcount(41);
                trade.setprice(2.5);
                trade.setsymbol("ACME");
                trade.setvolume(-9000000000L);
                session.sendTaskInput(trade).waitForSubmissionComplete(60, true);
            } else {
                Trade trade = new Trade();
                trade.setcount(41);
                trade.setprice(2.5);
                trade.setsymbol("ACME");
                trade.setvolume(-9000000000L);
                session.sendTaskInput(trade).waitForSubmissionComplete(60, true);
            }
            KeloEnumItems outputs = session.fetchTaskOutput(1, 120);
            KeloTaskOutputHandle output = outputs.getNext();
            if (output == null) {
                System.out.println("no output");
            } else if (!output.isSuccessful()) {
                System.out.println("failed: " + output.getException().getMessage());
            } else if (plain) {
                PlainTrade answer = new PlainTrade();
                output.populateTaskOutput(answer);
                System.out.println("answer: " + answer.getcount() + " " + answer.getprice() + " " + answer.getsymbol()
                                   + " " + answer.getvolume());
                status = 0;
            } else {
                Trade answer = new Trade();
                output.populateTaskOutput(answer);
                System.out.println("answer: " + answer.getcount() + " " + answer.getprice() + " " + answer.getsymbol()
                                   + " " + answer.getvolume());
                status = 0;
            }
            session.close();
            connection.close();
        } catch (KeloException e) {
            System.out.println("error: " + e.getMessage());
        } finally {
            KeloFactory.uninitialize();
        }
        System.exit(status);
    }
}
