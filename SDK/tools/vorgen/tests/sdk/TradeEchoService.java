package com.example.trades;

import com.corvane.voralis.kelo.KeloException;
import com.corvane.voralis.kelo.KeloTaskContext;
import com.corvane.voralis.kelo.ServiceContainer;

/**
 * A Java service on the generated messages for both languages: it reads each task's Trade
 * (PlainTrade with --plain) and answers it with the count one higher and "!" after the symbol.
 */
public class TradeEchoService extends ServiceContainer {
    private final boolean plain;

    TradeEchoService(boolean plain) {
        this.plain = plain;
    }

    @Override
    public void invoke(KeloTaskContext context) throws KeloException {
        if (plain) {
            PlainTrade trade = new PlainTrade();
            context.populateTaskInput(trade);
            trade.setcount(trade.getcount() + 1);
            trade.setsymbol(trade.getsymbol() + "!");
            context.setTaskOutput(trade);
        } else {
            Trade trade = new Trade();
            context.populateTaskInput(trade);
            trade.setcount(trade.getcount() + 1);
            trade.setsymbol(trade.getsymbol() + "!");
            context.setTaskOutput(trade);
        }
    }

    public static void main(String[] args) {
        try {
            new TradeEchoService(args.length > 0 && args[0].equals("--plain")).run();
        } catch (KeloException e) {
            System.err.println("Error: " + e.getMessage());
            System.exit(1);
        }
    }
}
